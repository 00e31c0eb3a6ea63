// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ayuda.h"

#include "ui_Ayuda.h"
#include "widgets/ErrorBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPointer>
#include <QTextBrowser>

namespace {

// Keeps one help window and moves it to whichever window asks for it. An event filter on the
// application turns an F1 press into showOver, which creates, re-parents or raises the dialog held
// here. Being a QPointer, it turns null when the dialog is deleted, for instance together with its
// parent window, and the next showOver builds a new one.
QPointer<TFormAyuda> theHelpWindow;

// F1 reaches the window it was pressed in, whichever it is; nothing else of the program knows.
class F1Key final : public QObject {
public:
    explicit F1Key(QObject *owner)
        : QObject(owner)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is masked out before comparing; Shift+F1 or Ctrl+F1 passes through
        // untouched.
        if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // An open menu keeps its keys.
        if (QApplication::activePopupWidget())
            return false;
        // Repeats from a held key are swallowed without calling showOver again.
        if (!key->isAutoRepeat()) {
            QWidget *window = static_cast<QWidget *>(watched)->window();
            widgets::guarded([&] { TFormAyuda::showOver(window); });
        }
        return true;
    }
};

} // namespace

TFormAyuda::TFormAyuda(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TFormAyuda>())
{
    m_ui->setupUi(this);
    m_ui->Guia->setSource(QUrl(QStringLiteral("qrc:/ayuda/guia.html")));
    connectSignals();
}

// Defined here because the unique_ptr needs the complete Ui type to delete it.
TFormAyuda::~TFormAyuda() = default;

void TFormAyuda::connectSignals()
{
    connect(m_ui->Botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QTextBrowser *TFormAyuda::browser() const { return m_ui->Guia; }

void TFormAyuda::installF1(QObject *owner) { new F1Key(owner); }

TFormAyuda *TFormAyuda::current() { return theHelpWindow; }

TFormAyuda *TFormAyuda::showOver(QWidget *window)
{
    // F1 pressed in the guide itself: it must not become its own parent.
    if (theHelpWindow && theHelpWindow == window) {
        theHelpWindow->raise();
        theHelpWindow->activateWindow();
        return theHelpWindow;
    }
    const Qt::WindowModality modality
        = window && window->isModal() ? Qt::WindowModal : Qt::NonModal;
    if (!theHelpWindow) {
        theHelpWindow = new TFormAyuda(window);
    } else if (theHelpWindow->parentWidget() != window
        || theHelpWindow->windowModality() != modality) {
        // The guide keeps its place in the text; it moves over the window that asked for it.
        theHelpWindow->hide();
        // setParent without flags would embed the dialog as a plain child widget; passing its
        // flags keeps it a window.
        theHelpWindow->setParent(window, theHelpWindow->windowFlags());
    }
    // Qt applies a new modality only to a hidden window, hence the hide above when it differs.
    theHelpWindow->setWindowModality(modality);
    theHelpWindow->show();
    theHelpWindow->raise();
    theHelpWindow->activateWindow();
    return theHelpWindow;
}
