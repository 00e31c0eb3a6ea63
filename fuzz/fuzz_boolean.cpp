// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The text of a Sí/No field, as typed: an empty text is no value; a text is taken exactly when
// it begins "No" or "Sí" letter by letter, capitals or not but accents counting ("No" first),
// and then gives that value; anything else is refused with the field's message.
#include "FuzzSupport.h"
#include "store/connection/StoreError.h"
#include "store/dataset/Field.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

// Whether text is the start of word, one letter at a time, without regard to case.
bool beginsWord(const QString &text, const QString &word)
{
    if (text.isEmpty() || text.size() > word.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).toCaseFolded() != word.at(i).toCaseFolded())
            return false;
    }
    return true;
}

// What the field must make of text: no value, false, true, or a refusal (nothing).
std::optional<std::optional<bool>> expected(const QString &text)
{
    if (text.isEmpty())
        return std::optional<bool>();
    if (beginsWord(text, QStringLiteral("No")))
        return std::optional<bool>(false);
    if (beginsWord(text, QStringLiteral("Sí")))
        return std::optional<bool>(true);
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    sabelotFuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text
        = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<std::optional<bool>> wanted = expected(text);
    try {
        const std::optional<bool> value = store::parseBoolean(text, QStringLiteral("Activo"));
        if (!wanted || *wanted != value)
            __builtin_trap(); // taken when it must be refused, or taken as the wrong value
    } catch (const store::FieldError &error) {
        if (wanted)
            __builtin_trap(); // refused when it must be taken
        if (error.message()
            != QStringLiteral("'%1' is not a valid boolean value for field 'Activo'").arg(text))
            __builtin_trap();
    }
    return 0;
}
