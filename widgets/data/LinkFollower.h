// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// What a data-aware control follows: one data link, its dataset and whatever else the control
// reads beside them (a looked-up dataset). Every connection is made through the follower, so
// that following another link forgets everything made for the first, its end among them, and
// the end of the link followed now is heard once, after every connection made for it is gone.
#pragma once

#include "store/dataset/DataLink.h"
#include "store/dataset/DataSet.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

namespace widgets {

class LinkFollower final : public QObject {
public:
    // Every signal followed is delivered to context, so the connections also end with it; gone
    // runs when the link followed is destroyed.
    explicit LinkFollower(QObject *context, std::function<void()> gone = {});
    ~LinkFollower() override;
    LinkFollower(const LinkFollower &) = delete;
    LinkFollower &operator=(const LinkFollower &) = delete;

    // Follows link from now on, or nothing: what was connected for the link before is forgotten.
    void setDataLink(store::DataLink *link);
    // Null as soon as the link starts going away, before it says so: nothing reads a link that
    // is half destroyed.
    [[nodiscard]] store::DataLink *link() const { return m_link; }
    [[nodiscard]] store::DataSet *dataSet() const { return m_link ? m_dataSet.data() : nullptr; }

    // Connects a signal to slot for as long as the link now followed is: sender is the link's
    // dataset or another object read with it.
    template <typename Sender, typename Signal, typename Slot>
    void on(const Sender *sender, Signal signal, Slot &&slot)
    {
        m_connections.append(QObject::connect(sender, signal, m_context, std::forward<Slot>(slot)));
    }

private:
    void forget();

    QObject *m_context;
    std::function<void()> m_gone;
    QPointer<store::DataLink> m_link;
    QPointer<store::DataSet> m_dataSet;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace widgets
