// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// What makes a question playable, wherever a question comes from (the questions window, an
// imported file): a game takes an answer as right only when its text is exactly the valid
// answer's, so a question can be got right only when one of its options is written so.
#pragma once

namespace store {

// Text is QString for what a window holds, or the UTF-8 bytes of a file's fields: both compare
// exactly, character for character.
template <typename Text>
[[nodiscard]] bool tieneAcierto(
    const Text &valida, const Text &respuesta1, const Text &respuesta2, const Text &respuesta3)
{
    return valida == respuesta1 || valida == respuesta2 || valida == respuesta3;
}

} // namespace store
