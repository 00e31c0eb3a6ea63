// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "LinkFollower.h"

namespace widgets {

LinkFollower::LinkFollower(QObject *context, std::function<void()> gone)
    : QObject(context)
    , m_context(context)
    , m_gone(std::move(gone))
{
}

LinkFollower::~LinkFollower() { forget(); }

void LinkFollower::forget()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        QObject::disconnect(connection);
    m_connections.clear();
}

void LinkFollower::setDataLink(store::DataLink *link)
{
    forget();
    m_link = link;
    m_dataSet = link ? &link->dataSet() : nullptr;
    if (!link)
        return;
    // Heard first of everything connected to the link's end, so that nothing else made for the
    // link runs once it is going.
    m_connections.append(connect(link, &QObject::destroyed, m_context, [this] {
        forget();
        m_dataSet = nullptr;
        if (m_gone)
            m_gone();
    }));
}

} // namespace widgets
