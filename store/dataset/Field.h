// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// Field definitions of the datasets, and the display form of their values.
#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace store {

class DataSet;

enum class FieldKind {
    AutoInc, // assigned by the database on insert, never written by the program
    Integer, // 32-bit signed
    Text, // bounded by size characters
    Memo, // unbounded text
    Boolean,
    Lookup, // derived: resultField of the lookup dataset's row whose keyField equals this row's key
};

struct FieldDef {
    QString name;
    FieldKind kind = FieldKind::Text;
    int size = 0; // characters, for Text and Lookup; 0 means unbounded
    bool required = false;
    // Lookup fields only.
    QString keyField; // a field of this dataset
    DataSet *lookupDataSet = nullptr;
    QString lookupKeyField;
    QString lookupResultField;

    [[nodiscard]] bool stored() const { return kind != FieldKind::Lookup; }
};

inline const QString &textTrue()
{
    static const QString text = QStringLiteral("Sí");
    return text;
}

inline const QString &textFalse()
{
    static const QString text = QStringLiteral("No");
    return text;
}

// "Sí"/"No", or an empty text for an empty value.
[[nodiscard]] QString booleanText(const QVariant &value);

// The text typed for a boolean: "No" or any prefix of it is false, then "Sí" or any prefix of
// it is true, both compared without regard to case but with accents counting; an empty text is
// an empty value. Anything else throws FieldError naming the field.
[[nodiscard]] std::optional<bool> parseBoolean(const QString &text, const QString &fieldName);

// A stored value as a boolean, whatever form the driver gave it in (bool, 0/1, "t"/"f"...).
[[nodiscard]] QVariant normaliseBoolean(const QVariant &value);

// A value as the driver read it, in the form datasets keep for the field's kind: booleans as
// booleans, integers as 64-bit, texts as texts; null stays null, and a lookup field holds none.
[[nodiscard]] QVariant storedForm(const FieldDef &def, const QVariant &raw);

} // namespace store
