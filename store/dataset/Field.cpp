// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Field.h"

#include "store/connection/StoreError.h"

namespace store {

// Goes through normaliseBoolean, so a driver value such as "t", 1 or true gives the same text;
// null or unreadable values give an empty text rather than the one for false.
QString booleanText(const QVariant &value)
{
    const QVariant normalised = normaliseBoolean(value);
    if (normalised.isNull())
        return {};
    return normalised.toBool() ? textTrue() : textFalse();
}

std::optional<bool> parseBoolean(const QString &text, const QString &fieldName)
{
    // Must come before the prefix tests: every string starts with an empty one, so an emptied
    // field would otherwise read as false.
    if (text.isEmpty())
        return std::nullopt;
    // The typed text only has to be a prefix, in any case: with "No" as the false text, "n" and
    // "NO" both match, while "nope" throws.
    if (textFalse().startsWith(text, Qt::CaseInsensitive))
        return false;
    if (textTrue().startsWith(text, Qt::CaseInsensitive))
        return true;
    throw FieldError(
        QStringLiteral("'%1' is not a valid boolean value for field '%2'").arg(text, fieldName));
}

QVariant normaliseBoolean(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString text = value.toString().trimmed().toLower();
        if (text.isEmpty())
            return {};
        if (text == QLatin1String("1") || text == QLatin1String("t")
            || text == QLatin1String("true") || text == QLatin1String("y")
            || text == QLatin1String("yes"))
            return true;
        if (text == QLatin1String("0") || text == QLatin1String("f")
            || text == QLatin1String("false") || text == QLatin1String("n")
            || text == QLatin1String("no"))
            return false;
        // Other numbers count as true unless zero, so "2" is true and "00" false; text that is no
        // number becomes null.
        bool ok = false;
        const qlonglong number = text.toLongLong(&ok);
        return ok ? QVariant(number != 0) : QVariant();
    }
    default:
        return value.toLongLong() != 0;
    }
}

QVariant storedForm(const FieldDef &def, const QVariant &raw)
{
    // Null is kept apart here because the conversions below would turn it into 0 or an empty text.
    if (raw.isNull() || !raw.isValid())
        return {};
    switch (def.kind) {
    case FieldKind::Boolean:
        return normaliseBoolean(raw);
    case FieldKind::AutoInc:
    case FieldKind::Integer:
        return raw.toLongLong();
    case FieldKind::Text:
    case FieldKind::Memo:
        return raw.toString();
    // A lookup field stores nothing of its own, so whatever raw holds, the result is null.
    case FieldKind::Lookup:
        break;
    }
    return {};
}

} // namespace store
