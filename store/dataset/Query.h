// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A read-only dataset over an SQL statement with named parameters (":PGrupo"), always bound,
// never pasted into the text. Its rows are read when it opens.
#pragma once

#include "DataSet.h"

#include <QMap>
#include <QStringList>

namespace store {

class ConexionBD;

class Query final : public DataSet {
    Q_OBJECT

public:
    // fields declares the kinds of the columns the statement returns; columns not declared are
    // read as they come. The SQL lines are joined with line breaks.
    Query(QString name, QStringList sql, QList<FieldDef> fields, ConexionBD &connection,
        QObject *parent = nullptr);
    ~Query() override;

    [[nodiscard]] const QStringList &sql() const { return m_sql; }
    void setParameter(const QString &name, const QVariant &value);

protected:
    void openSource() override;
    void closeSource() override;
    [[nodiscard]] int sourceCount() const override;
    [[nodiscard]] QVariantList sourceRow(int row) const override;

private:
    // Runs the statement and reads its columns and rows.
    void read();

    QStringList m_sql;
    QList<FieldDef> m_declared;
    ConexionBD &m_connection;
    QMap<QString, QVariant> m_parameters;
    QList<QVariantList> m_rows;
};

} // namespace store
