#include "MenuPrincipal.h"

#include "widgets/ErrorBox.h"

TFormPrincipal::TFormPrincipal(store::ConnectionSettings settings, QWidget *parent)
    : QMainWindow(parent)
    , m_datos(std::move(settings))
{
    setObjectName(QStringLiteral("FormPrincipal"));
    setWindowTitle(QStringLiteral("Norvalex Sabelot v. 1.0.2.10 BETA A"));
}

TFormPrincipal::~TFormPrincipal() = default;

void TFormPrincipal::FormCreate()
{
    widgets::guarded([&] { m_datos.open(); });
}

void TFormPrincipal::createDialogs() { }
