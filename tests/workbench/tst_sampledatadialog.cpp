// The specimen metadata dialog: defaults, record to fields and back, the
// date formats and calendar, the remark limit and the confirmation.
#include "dateselectdialog.h"
#include "modaldialogs.h"
#include "ratinglabel.h"
#include "sampledatadialog.h"
#include "testenvironment.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

namespace {

// Clicks Ok in the dialog's own button box, so the same accept handling runs as when a user clicks
// it.
void clickOk(QWidget *dialog)
{
    child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
}

// Every field holds a value that differs from the dialog's defaults, with umlauts and a two-line
// remark, so a field that is lost or swapped on the way through the dialog shows up. unique_ident
// and created_as_version are checked to come back unchanged.
SaveDataMetadata someRecord()
{
    SaveDataMetadata metadata;
    metadata.owner = QStringLiteral("Museum für Naturkunde");
    metadata.collection_name = QStringLiteral("Sammlung Süd");
    metadata.collection_id = QStringLiteral("S-17");
    metadata.location = QStringLiteral("Grube Clara");
    metadata.found_date = QDate(2003, 8, 21);
    metadata.mineral_comment = QStringLiteral("zwei\nZeilen");
    metadata.rating = 3;
    metadata.unique_ident = QStringLiteral("abc");
    metadata.created_as_version = 9;
    return metadata;
}

} // namespace

class TestSampleDataDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        // The temporary folder must exist before its path is handed to isolateTestEnvironment.
        QVERIFY(m_home.isValid());
        isolateTestEnvironment(QStringLiteral("tst_sampledatadialog"), m_home.path());
    }

    // Runs before every test function, so defaults that one function saves, as okWritesTheDefaults
    // does, never reach the next.
    void init() { QSettings().clear(); }

    void cleanupTestCase()
    {
        // Fading clear buttons of closed line edits end before the program does.
        QTest::qWait(300);
        // Objects passed to deleteLater are freed only when DeferredDelete events are handled;
        // sending those events here does that while the application still runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void firstUse()
    {
        // With cleared settings the dialog starts blank. It shows "Unbenannt" as the collection
        // number, the day.month.year format and the date as "unbekannt", with no rating and
        // nothing confirmed.
        SampleDataDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Sample-Daten"));
        QCOMPARE(child<QLineEdit>(&dialog, "EditOwner")->text(), QString());
        QCOMPARE(child<QLineEdit>(&dialog, "EditCollectionName")->text(), QString());
        QCOMPARE(child<QLineEdit>(&dialog, "EditLocation")->text(), QString());
        QCOMPARE(child<QLineEdit>(&dialog, "EditCollectionNumber")->text(), QStringLiteral("Unbenannt"));
        QVERIFY(child<QRadioButton>(&dialog, "rButtYearMonthDay")->isChecked());
        QVERIFY(!child<QRadioButton>(&dialog, "rButtYear")->isChecked());
        QCOMPARE(child<QDateEdit>(&dialog, "dEditFoundDate")->displayFormat(), QStringLiteral("dd.MM.yyyy"));
        QCOMPARE(child<QDateEdit>(&dialog, "dEditFoundDate")->text(), QStringLiteral("unbekannt"));
        QCOMPARE(child<RatingLabel>(&dialog, "rating")->rating(), -1);
        QVERIFY(!dialog.isDataConfirmed());
    }

    void recordRoundTrip()
    {
        SampleDataDialog dialog;
        const SaveDataMetadata record = someRecord();
        dialog.setMetadata(record);
        QCOMPARE(child<QLineEdit>(&dialog, "EditCollectionNumber")->text(), QStringLiteral("S-17"));
        // applyToMetadata starts from the record it is given, so fields without a widget come back
        // from that record. A full date sets neither the year-only flag nor the no-date flag.
        const SaveDataMetadata back = dialog.applyToMetadata(record);
        QCOMPARE(back.owner, record.owner);
        QCOMPARE(back.collection_name, record.collection_name);
        QCOMPARE(back.collection_id, record.collection_id);
        QCOMPARE(back.location, record.location);
        QCOMPARE(back.found_date, record.found_date);
        QVERIFY(!back.found_date_year_only);
        QVERIFY(!back.nodate);
        QCOMPARE(back.mineral_comment, record.mineral_comment);
        QCOMPARE(back.rating, 3);
        QCOMPARE(back.unique_ident, QStringLiteral("abc"));
        QCOMPARE(back.created_as_version, 9);
    }

    // A record without a found date shows "unbekannt" (also after a record
    // with one) and gives no date back unless the user sets one.
    void unknownFoundDate_data()
    {
        QTest::addColumn<bool>("yearOnlyFormat");
        QTest::addColumn<QDate>("typed");
        QTest::addColumn<QDate>("expected");
        QTest::addColumn<bool>("expectedYearOnly");
        // An unknown date gives no date and no year-only flag, whatever format is chosen. A date
        // set under the year format comes back as 1 January of its year with the flag set, so
        // 1998-06-15 becomes 1998-01-01.
        QTest::newRow("left unknown") << false << QDate() << QDate() << false;
        QTest::newRow("left unknown, year format") << true << QDate() << QDate() << false;
        QTest::newRow("set by the user") << false << QDate(1998, 6, 15) << QDate(1998, 6, 15) << false;
        QTest::newRow("year set by the user") << true << QDate(1998, 6, 15) << QDate(1998, 1, 1) << true;
    }

    void unknownFoundDate()
    {
        QFETCH(bool, yearOnlyFormat);
        QFETCH(QDate, typed);
        QFETCH(QDate, expected);
        QFETCH(bool, expectedYearOnly);
        SampleDataDialog dialog;
        auto *date = child<QDateEdit>(&dialog, "dEditFoundDate");
        // A dated record comes first, so the second setMetadata must clear a date already shown
        // and cannot just keep the initial unknown one.
        dialog.setMetadata(someRecord());
        QCOMPARE(date->date(), QDate(2003, 8, 21));
        SaveDataMetadata record = someRecord();
        // An invalid QDate is how the record says that the found date is unknown.
        record.found_date = QDate();
        record.found_date_year_only = yearOnlyFormat;
        dialog.setMetadata(record);
        QCOMPARE(date->text(), QStringLiteral("unbekannt"));
        if (typed.isValid())
            date->setDate(typed);
        const SaveDataMetadata back = dialog.applyToMetadata(record);
        QCOMPARE(back.found_date, expected);
        QCOMPARE(back.found_date_year_only, expectedYearOnly);
        // An unknown date is not the same as the no-date checkbox, which stays clear.
        QVERIFY(!back.nodate);
    }

    // From "unbekannt", digits typed start from today's date and fill it in
    // from its first part; a step up gives today's date.
    void leavingTheUnknownDate_data()
    {
        QTest::addColumn<bool>("yearOnlyFormat");
        QTest::addColumn<QString>("typed"); // empty: one step up
        QTest::addColumn<QDate>("expected");
        // Digits fill the sections in display order: "15061998" gives day 15, month 06 and year
        // 1998. In the year format, "1998" gives 1 January 1998.
        QTest::newRow("day, month and year typed") << false << "15061998" << QDate(1998, 6, 15);
        QTest::newRow("year typed") << true << "1998" << QDate(1998, 1, 1);
        QTest::newRow("step up") << false << "" << QDate::currentDate();
    }

    void leavingTheUnknownDate()
    {
        QFETCH(bool, yearOnlyFormat);
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        SampleDataDialog dialog;
        // Shown so that focus and key clicks reach the date edit.
        dialog.show();
        // The format is chosen before typing because it decides which sections the digits fill.
        child<QRadioButton>(&dialog, yearOnlyFormat ? "rButtYear" : "rButtYearMonthDay")->setChecked(true);
        auto *date = child<QDateEdit>(&dialog, "dEditFoundDate");
        QCOMPARE(date->text(), QStringLiteral("unbekannt"));
        date->setFocus();
        if (typed.isEmpty())
            date->stepUp();
        else
            QTest::keyClicks(date, typed);
        // A default record is the base, so the date can only come from the dialog.
        const SaveDataMetadata record = dialog.applyToMetadata(SaveDataMetadata());
        QCOMPARE(record.found_date, expected);
        QCOMPARE(record.found_date_year_only, yearOnlyFormat);
    }

    void yearOnly()
    {
        SampleDataDialog dialog;
        child<QDateEdit>(&dialog, "dEditFoundDate")->setDate(QDate(1998, 6, 15));
        // In the year format the field shows only "1998", and the stored date falls back to 1
        // January with the year-only flag set. Switching back restores the day.month.year format.
        child<QRadioButton>(&dialog, "rButtYear")->setChecked(true);
        QVERIFY(!child<QRadioButton>(&dialog, "rButtYearMonthDay")->isChecked());
        QCOMPARE(child<QDateEdit>(&dialog, "dEditFoundDate")->text(), QStringLiteral("1998"));
        const SaveDataMetadata record = dialog.applyToMetadata(SaveDataMetadata());
        QCOMPARE(record.found_date, QDate(1998, 1, 1));
        QVERIFY(record.found_date_year_only);

        child<QRadioButton>(&dialog, "rButtYearMonthDay")->setChecked(true);
        QCOMPARE(child<QDateEdit>(&dialog, "dEditFoundDate")->displayFormat(), QStringLiteral("dd.MM.yyyy"));
    }

    void noDate()
    {
        SampleDataDialog dialog;
        SaveDataMetadata record = someRecord();
        record.nodate = true;
        dialog.setMetadata(record);
        // The checkbox follows the record's nodate flag and disables the date edit while checked.
        // Clearing it enables the edit again.
        QVERIFY(child<QCheckBox>(&dialog, "cBoxNoDate")->isChecked());
        QVERIFY(!child<QDateEdit>(&dialog, "dEditFoundDate")->isEnabled());
        QVERIFY(dialog.applyToMetadata(record).nodate);
        child<QCheckBox>(&dialog, "cBoxNoDate")->setChecked(false);
        QVERIFY(child<QDateEdit>(&dialog, "dEditFoundDate")->isEnabled());
    }

    void okWritesTheDefaults()
    {
        {
            // The dialog lives in its own block, so it is gone before QSettings is read and
            // whatever it writes, on Ok or when destroyed, is in place.
            SampleDataDialog dialog;
            child<QLineEdit>(&dialog, "EditOwner")->setText(QStringLiteral("A & B"));
            child<QLineEdit>(&dialog, "EditCollectionName")->setText(QStringLiteral("Süd"));
            child<QLineEdit>(&dialog, "EditLocation")->setText(QStringLiteral("Clara"));
            child<QDateEdit>(&dialog, "dEditFoundDate")->setDate(QDate(1998, 6, 15));
            child<QRadioButton>(&dialog, "rButtYear")->setChecked(true);
            dialog.show();
            clickOk(&dialog);
            QVERIFY(dialog.isDataConfirmed());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            // loadDefaults takes the confirmation back to false.
            dialog.loadDefaults();
            QVERIFY(!dialog.isDataConfirmed());
        }
        QSettings settings;
        // The defaults live in the DefaultSampleMetadata group. The found date is kept as text in
        // the chosen format, here "yyyy", so 1998-06-15 is stored as "1998".
        settings.beginGroup(QStringLiteral("DefaultSampleMetadata"));
        QCOMPARE(settings.value("owner").toString(), QStringLiteral("A & B"));
        QCOMPARE(settings.value("collectionName").toString(), QStringLiteral("Süd"));
        QCOMPARE(settings.value("Location").toString(), QStringLiteral("Clara"));
        QCOMPARE(settings.value("rButtonYear").toBool(), true);
        QCOMPARE(settings.value("rButtonYearMonthDay").toBool(), false);
        QCOMPARE(settings.value("FoundDate").toString(), QStringLiteral("1998"));

        // A new dialog takes the owner, the radio buttons and the date format from these defaults,
        // but not the collection number, which is "Unbenannt" again.
        SampleDataDialog next;
        QCOMPARE(child<QLineEdit>(&next, "EditOwner")->text(), QStringLiteral("A & B"));
        QCOMPARE(child<QLineEdit>(&next, "EditCollectionNumber")->text(), QStringLiteral("Unbenannt"));
        QVERIFY(child<QRadioButton>(&next, "rButtYear")->isChecked());
        QCOMPARE(child<QDateEdit>(&next, "dEditFoundDate")->displayFormat(), QStringLiteral("yyyy"));
    }

    void cancelKeepsSettingsAndConfirmation()
    {
        SampleDataDialog dialog;
        child<QLineEdit>(&dialog, "EditOwner")->setText(QStringLiteral("jemand"));
        dialog.show();
        child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
        QVERIFY(!dialog.isDataConfirmed());
        // Cancel writes no settings group at all; this check holds only because init cleared the
        // settings.
        QVERIFY(QSettings().childGroups().isEmpty());
    }

    void remarkLimit_data()
    {
        QTest::addColumn<int>("before");       // characters of "a" already there
        QTest::addColumn<int>("cursor");       // where the paste goes
        QTest::addColumn<int>("pasted");       // characters of "b" pasted
        QTest::addColumn<QString>("expected");

        const QString a(QLatin1Char('a')), b(QLatin1Char('b'));
        // With 300 characters as the limit, a 301st is refused. A paste too long for the room left
        // is cut to fit: 100000 "b" into an empty field keep 300, and into 200 "a" at position 100
        // they keep 100 "b" between the two halves. A paste that just fills the room goes in
        // whole.
        QTest::newRow("301st character") << 300 << 300 << 1 << a.repeated(300);
        QTest::newRow("big paste at the end") << 0 << 0 << 100000 << b.repeated(300);
        QTest::newRow("big paste in the middle") << 200 << 100 << 100000
                                                 << a.repeated(100) + b.repeated(100) + a.repeated(100);
        QTest::newRow("up to the limit") << 250 << 250 << 50 << a.repeated(250) + b.repeated(50);
    }

    void remarkLimit()
    {
        QFETCH(int, before);
        QFETCH(int, cursor);
        QFETCH(int, pasted);
        QFETCH(QString, expected);

        SampleDataDialog dialog;
        auto *remark = child<QTextEdit>(&dialog, "tEditRemark");
        remark->setPlainText(QString(before, QLatin1Char('a')));
        QTextCursor position = remark->textCursor();
        position.setPosition(cursor);
        remark->setTextCursor(position);
        // The text to paste goes through the application clipboard, as it would for a user.
        QApplication::clipboard()->setText(QString(pasted, QLatin1Char('b')));
        // paste() goes through the edit's normal insertion, so the limit must hold there and not
        // only for typed keys.
        remark->paste();
        QCOMPARE(remark->toPlainText(), expected);
    }

    void typingBeyondTheLimit()
    {
        SampleDataDialog dialog;
        auto *remark = child<QTextEdit>(&dialog, "tEditRemark");
        dialog.show();
        remark->setPlainText(QString(299, QLatin1Char('x')));
        remark->moveCursor(QTextCursor::End);
        // With 299 characters already there, only "y" fits and "z" is dropped.
        QTest::keyClicks(remark, QStringLiteral("yz"));
        QCOMPARE(remark->toPlainText(), QString(299, QLatin1Char('x')) + QLatin1Char('y'));
    }

    void calendarChoice_data()
    {
        QTest::addColumn<QDate>("selected");
        QTest::addColumn<int>("shownYear");
        QTest::addColumn<int>("shownMonth");
        QTest::addColumn<QDate>("expected");
        // The dialog gives the selected day in the year and month of the page shown, so day 15
        // paged to 1890 gives 1890-03-15. Day 31 paged to April has no such date, so the date edit
        // keeps its earlier value, 2010-05-06.
        QTest::newRow("selected date") << QDate(2001, 3, 15) << 2001 << 3 << QDate(2001, 3, 15);
        QTest::newRow("paged to another year") << QDate(2001, 3, 15) << 1890 << 3 << QDate(1890, 3, 15);
        QTest::newRow("31 March paged to April") << QDate(2001, 3, 31) << 2001 << 4 << QDate(2010, 5, 6);
    }

    void calendarChoice()
    {
        QFETCH(QDate, selected);
        QFETCH(int, shownYear);
        QFETCH(int, shownMonth);
        QFETCH(QDate, expected);

        SampleDataDialog dialog;
        auto *date = child<QDateEdit>(&dialog, "dEditFoundDate");
        // This starting value is what the row without a valid day expects to get back.
        date->setDate(QDate(2010, 5, 6));
        dialog.show();
        // The calendar dialog already exists as a child before the chooser button is clicked. A
        // count of 0 rejected signals proves the choice came through Ok.
        QSignalSpy rejected(dialog.findChild<DateSelectDialog *>(), &QDialog::rejected);
        bool answered = false;
        // The handler is set before the click because the calendar dialog runs modally and the
        // click returns only after it has closed.
        answerNextModal<DateSelectDialog>([&](DateSelectDialog *calendarDialog) {
            QCOMPARE(calendarDialog->windowTitle(), QStringLiteral("Funddatum für Bericht"));
            auto *calendar = child<QCalendarWidget>(calendarDialog, "calendarWidget");
            calendar->setSelectedDate(selected);
            calendar->setCurrentPage(shownYear, shownMonth);
            answered = true;
            clickOk(calendarDialog);
        });
        child<QToolButton>(&dialog, "tButtDateChooser")->click();
        QVERIFY(answered);
        QCOMPARE(rejected.size(), 0);
        QCOMPARE(date->date(), expected);
    }
};

QTEST_MAIN(TestSampleDataDialog)
#include "tst_sampledatadialog.moc"
