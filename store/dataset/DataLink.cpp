// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "DataLink.h"

#include "DataSet.h"

namespace store {

// Decides whether a bound control may write: a dataset already editing says yes, and a browsing
// one is put into edit only if auto-edit and canModify allow.
DataLink::DataLink(DataSet &dataSet, bool autoEdit, QObject *parent)
    : QObject(parent)
    , m_dataSet(dataSet)
    , m_autoEdit(autoEdit)
{
}

bool DataLink::edit()
{
    if (!m_dataSet.active())
        return false;
    if (m_dataSet.editing())
        return true;
    if (!m_autoEdit || !m_dataSet.canModify())
        return false;
    m_dataSet.Edit();
    return m_dataSet.editing();
}

} // namespace store
