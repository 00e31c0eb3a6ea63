// The main window: the frame that holds the catalogue windows, offers the five commands, and
// owns the database connection with the three tables every other window uses.
#pragma once

#include "store/Database.h"

#include <QMainWindow>

class TFormPrincipal final : public QMainWindow {
    Q_OBJECT

public:
    explicit TFormPrincipal(store::ConnectionSettings settings, QWidget *parent = nullptr);
    ~TFormPrincipal() override;

    // Opens the store: the connection, then the players, then the questions (and topics).
    // A failure is shown and the rest is skipped; the program goes on with those tables closed.
    void FormCreate();
    // The new-game wizard and the scores window, created hidden.
    void createDialogs();

    [[nodiscard]] store::Database &datos() { return m_datos; }

private:
    store::Database m_datos;
};
