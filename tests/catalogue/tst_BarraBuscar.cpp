// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The questions window's find line over the starter catalogue: Ctrl+F, typing, Enter, Escape.
#include "CatalogueFixture.h"
#include "catalogue/UnidadPreguntas.h"
#include "store/files/Catalogo.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>

using cataloguetests::Fixture;
using cataloguetests::typeText;

namespace {

const QStringList Texts = { QStringLiteral("Pregunta"), QStringLiteral("RespuestaValida"),
    QStringLiteral("Respuesta1"), QStringLiteral("Respuesta2"), QStringLiteral("Respuesta3") };

// Lower case without accents, by Unicode's decomposition: what the search is expected to ignore.
QString fold(const QString &text)
{
    QString out;
    for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing)
            out += c.toLower();
    }
    return out;
}

bool matches(const store::DataSet &questions, int row, const QString &needle)
{
    for (const QString &field : Texts) {
        if (fold(questions.textAt(row, field)).contains(fold(needle)))
            return true;
    }
    return false;
}

} // namespace

class tst_BarraBuscar final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void hiddenUntilCtrlF();
    void typingFindsIgnoringCaseAndAccents_data();
    void typingFindsIgnoringCaseAndAccents();
    void enterGoesRoundEveryMatch();
    void nothingFoundStaysPut();
    void escapeClosesAndGivesTheRoomBack();

private:
    [[nodiscard]] QLineEdit *edit() const
    {
        return form->findChild<QLineEdit *>(QStringLiteral("EditBuscar"));
    }
    [[nodiscard]] QString count() const
    {
        return form->findChild<QLabel *>(QStringLiteral("LBuscar"))->text();
    }
    [[nodiscard]] store::Table &questions() const { return f->data->TPreguntas; }
    [[nodiscard]] int expected(const QString &needle) const
    {
        int n = 0;
        for (int row = 0; row < questions().recordCount(); ++row)
            n += matches(questions(), row, needle) ? 1 : 0;
        return n;
    }

    std::unique_ptr<Fixture> f;
    QPointer<TFormPreguntas> form;
};

void tst_BarraBuscar::init()
{
    f = std::make_unique<Fixture>();
    QSqlDatabase db = f->db.checker();
    store::catalogo::cargarInicial(db);
    f->open();
    form = f->addChild(new TFormPreguntas(*f->data, f->popup));
    QTRY_VERIFY(form->isActiveWindow());
}

void tst_BarraBuscar::cleanup()
{
    delete form;
    f.reset();
}

void tst_BarraBuscar::hiddenUntilCtrlF()
{
    QWidget *bar = form->findChild<QWidget *>(QStringLiteral("BarraBuscar"));
    QVERIFY(bar);
    QVERIFY(!bar->isVisible());
    const QSize before = form->size();
    QTest::keyClick(
        form->findChild<QWidget *>(QStringLiteral("DBMemo1")), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar->isVisible());
    QCOMPARE(QApplication::focusWidget(), edit());
    // Below the boxes, with room made for it.
    QVERIFY(bar->geometry().top()
        >= form->findChild<QWidget *>(QStringLiteral("DBComboBox1"))->geometry().bottom());
    QVERIFY(form->height() >= bar->geometry().bottom());
    QVERIFY(form->height() > before.height());
}

void tst_BarraBuscar::typingFindsIgnoringCaseAndAccents_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("plain"); // the same without accents and in lower case
    QTest::newRow("plain") << QStringLiteral("rio") << QStringLiteral("rio");
    QTest::newRow("capitals and accent") << QStringLiteral("RÍO") << QStringLiteral("rio");
    QTest::newRow("ñ and accent") << QStringLiteral("Espana") << QStringLiteral("espana");
}

void tst_BarraBuscar::typingFindsIgnoringCaseAndAccents()
{
    QFETCH(QString, typed);
    QFETCH(QString, plain);
    const int total = expected(plain);
    QVERIFY(total > 1);
    QTest::keyClick(form, Qt::Key_F, Qt::ControlModifier);
    typeText(edit(), typed);
    QCOMPARE(count(), QStringLiteral("1 de %1").arg(total));
    // The first match from the question shown: no question before it matches.
    const int at = questions().recNo();
    QVERIFY(matches(questions(), at, plain));
    for (int row = 0; row < at; ++row)
        QVERIFY(!matches(questions(), row, plain));
    testsupport::grabToPng(form->parentWidget(), QStringLiteral("preguntas-buscar"));
}

void tst_BarraBuscar::enterGoesRoundEveryMatch()
{
    const QString needle = QStringLiteral("capital");
    const int total = expected(needle);
    QVERIFY(total > 2);
    questions().moveTo(10); // from a question in the middle
    QTest::keyClick(form, Qt::Key_F, Qt::ControlModifier);
    typeText(edit(), needle);
    QList<int> rows { questions().recNo() };
    QStringList counts { count() };
    for (int i = 0; i < total; ++i) {
        QTest::keyClick(edit(), Qt::Key_Return);
        rows << questions().recNo();
        counts << count();
    }
    // Every match once, in the table's order from the tenth row on, then round again.
    QVERIFY(rows.first() >= 10);
    QCOMPARE(rows.last(), rows.first());
    QList<int> sorted = rows.mid(0, total);
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(std::unique(sorted.begin(), sorted.end()) - sorted.begin(), total);
    for (const int row : std::as_const(rows))
        QVERIFY(matches(questions(), row, needle));
    const int first = static_cast<int>(counts.first().section(QLatin1Char(' '), 0, 0).toInt());
    QVERIFY(first > 1);
    QCOMPARE(counts.last(), counts.first());
    QVERIFY(counts.contains(QStringLiteral("1 de %1").arg(total)));
    QVERIFY(counts.contains(QStringLiteral("%1 de %1").arg(total)));
}

void tst_BarraBuscar::nothingFoundStaysPut()
{
    QTest::keyClick(form, Qt::Key_F, Qt::ControlModifier);
    typeText(edit(), QStringLiteral("capital"));
    const int found = questions().recNo();
    typeText(edit(), QStringLiteral(" zzqx"));
    QCOMPARE(count(), QStringLiteral("0 de 0"));
    QCOMPARE(questions().recNo(), found);
    QTest::keyClick(edit(), Qt::Key_Return);
    QCOMPARE(questions().recNo(), found);
}

void tst_BarraBuscar::escapeClosesAndGivesTheRoomBack()
{
    QMdiSubWindow *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    QVERIFY(sub);
    const QSize before = sub->size();
    QTest::keyClick(form, Qt::Key_F, Qt::ControlModifier);
    typeText(edit(), QStringLiteral("capital"));
    const int found = questions().recNo();
    QTest::keyClick(edit(), Qt::Key_Escape);
    QWidget *bar = form->findChild<QWidget *>(QStringLiteral("BarraBuscar"));
    QVERIFY(!bar->isVisible());
    QCOMPARE(sub->size(), before);
    QCOMPARE(questions().recNo(), found); // the question found stays shown
    QVERIFY(form->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == form);
}

QTEST_MAIN(tst_BarraBuscar)
#include "tst_BarraBuscar.moc"
