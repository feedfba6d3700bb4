/*
 * Tests LCAnalysisProgressDialog, which has a progress page and a results page in a stacked widget
 * (index 0 and 1). showResults fills the results list from pairs of library spectra with their
 * scores. Activating a pair emits idsSelected with the identifiers of both spectra. Cancel or
 * Close rejects the dialog. The last test drives the dialog the way an owner would, through its
 * public watcher over a real computeLinearCombinations search on a library built from fixture
 * files. Child widgets are looked up by object name, so renaming them in the form breaks these
 * lookups.
 */
#include "lcanalysisprogressdialog.h"
#include "libraryfixtures.h"
#include "pathmanager.h"
#include "testenvironment.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// Builds an entry that carries only a name and an identNumber. The results hold pointers to such
// entries, so each entry must outlive the showResults call that uses it.
RamanLibrarySpectrum libraryEntry(const QString &name, const QString &identNumber)
{
    rruff_infos info;
    info.name = name;
    info.identNumber = identNumber;
    RamanLibrarySpectrum entry;
    entry.setInfo(info);
    return entry;
}

// Returns null if the form has no child with this object name.
QListWidget *list(LCAnalysisProgressDialog &dialog)
{
    return dialog.findChild<QListWidget *>(QStringLiteral("listWidget"));
}

QStackedWidget *pages(LCAnalysisProgressDialog &dialog)
{
    return dialog.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
}

} // namespace

class TestLCAnalysisProgressDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_lcanalysisprogressdialog"), m_dir.filePath(QStringLiteral("settings")));
        // Registers the vector of results with the meta-type system before any dialog or watcher
        // in the tests uses it.
        qRegisterMetaType<QVector<LinearCombinationResult>>();
    }

    void progressPage()
    {
        LCAnalysisProgressDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Korrelations-Ergebnisse"));
        QCOMPARE(pages(dialog)->currentIndex(), 0);
        QVERIFY(dialog.elapsedTimer.isValid());
        auto *bar = dialog.findChild<QProgressBar *>(QStringLiteral("progressBar"));
        // A freshly built dialog already shows a progress value before any range has been set.
        QCOMPARE(bar->value(), 24);
        dialog.setProgressRange(0, 500);
        dialog.setProgress(250, QStringLiteral("Fertig: 250 von 500"));
        QCOMPARE(bar->maximum(), 500);
        QCOMPARE(bar->value(), 250);
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("labelDetailProgress"))->text(),
                 QStringLiteral("Fertig: 250 von 500"));
    }

    void eachPairListedOnceInScoreOrder()
    {
        const RamanLibrarySpectrum a = libraryEntry(QStringLiteral("Quartz"), QStringLiteral("200"));
        const RamanLibrarySpectrum b = libraryEntry(QStringLiteral("Calcite"), QStringLiteral("100"));
        LCAnalysisProgressDialog dialog;
        // The reversed pair (b, a, 7.9) is listed only once, and with the higher score, 8.1. Names
        // are joined in alphabetical order, and the identifiers follow the names: Calcite's 100,
        // then Quartz's 200. A score of 6.0 is shown as "6".
        dialog.showResults({{&a, &b, 8.1}, {&b, &a, 7.9}, {&a, &a, 6.0}});
        QCOMPARE(pages(dialog)->currentIndex(), 1);
        QCOMPARE(list(dialog)->count(), 2);
        QCOMPARE(list(dialog)->item(0)->text(), QStringLiteral("Calcite + Quartz (8.1)"));
        QCOMPARE(list(dialog)->item(0)->data(Qt::UserRole).toStringList(), (QStringList{"100", "200"}));
        QCOMPARE(list(dialog)->item(1)->text(), QStringLiteral("Quartz + Quartz (6)"));
        QCOMPARE(list(dialog)->item(1)->data(Qt::UserRole).toStringList(), (QStringList{"200", "200"}));
    }

    void scoresWithThreeDigits_data()
    {
        QTest::addColumn<double>("score");
        QTest::addColumn<QString>("text");
        // Scores are shown with three significant digits: 7.12345 becomes 7.12, and 10 and -1 lose
        // no digits. The pair is passed as (b, a) yet shown as "A + B".
        QTest::newRow("7.12345") << 7.12345 << "A + B (7.12)";
        QTest::newRow("10") << 10.0 << "A + B (10)";
        QTest::newRow("-1") << -1.0 << "A + B (-1)";
    }

    void scoresWithThreeDigits()
    {
        QFETCH(double, score);
        QFETCH(QString, text);
        const RamanLibrarySpectrum a = libraryEntry(QStringLiteral("A"), QStringLiteral("1"));
        const RamanLibrarySpectrum b = libraryEntry(QStringLiteral("B"), QStringLiteral("2"));
        LCAnalysisProgressDialog dialog;
        dialog.showResults({{&b, &a, score}});
        QCOMPARE(list(dialog)->item(0)->text(), text);
    }

    void activatingAPairAnnouncesItsIds()
    {
        const RamanLibrarySpectrum a = libraryEntry(QStringLiteral("Quartz"), QStringLiteral("R050125"));
        const RamanLibrarySpectrum b = libraryEntry(QStringLiteral("Calcite"), QStringLiteral("R040070"));
        LCAnalysisProgressDialog dialog;
        QSignalSpy selected(&dialog, &LCAnalysisProgressDialog::idsSelected);
        dialog.showResults({{&a, &b, 8.1}, {&a, &a, 7.0}});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        list(dialog)->setCurrentRow(0);
        // Return on the current row activates it. The identifiers come in the order of the names:
        // Calcite's R040070, then Quartz's R050125.
        QTest::keyClick(list(dialog), Qt::Key_Return);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected[0][0].toStringList(), (QStringList{"R040070", "R050125"}));
        const QRect second = list(dialog)->visualItemRect(list(dialog)->item(1));
        // A double click is a press and release, then a second press as double click.
        QTest::mouseClick(list(dialog)->viewport(), Qt::LeftButton, {}, second.center());
        // The click before the double click makes this a complete double click, which activates
        // item 1 and emits the second signal.
        QTest::mouseDClick(list(dialog)->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(selected.count(), 2);
        // A pair made of the same entry twice yields that entry's identifier twice.
        QCOMPARE(selected[1][0].toStringList(), (QStringList{"R050125", "R050125"}));
    }

    void emptyResultShowsAnEmptyList()
    {
        LCAnalysisProgressDialog dialog;
        // Even an empty result switches to the results page.
        dialog.showResults({});
        QCOMPARE(pages(dialog)->currentIndex(), 1);
        QCOMPARE(list(dialog)->count(), 0);
    }

    void cancelAndCloseReject_data()
    {
        QTest::addColumn<bool>("resultsShown");
        QTest::newRow("Cancel while searching") << false;
        QTest::newRow("Close on the results") << true;
    }

    void cancelAndCloseReject()
    {
        QFETCH(bool, resultsShown);
        LCAnalysisProgressDialog dialog;
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        dialog.show();
        if (resultsShown)
            dialog.showResults({});
        // Each page has its own button box: "buttonBox" on the progress page holds Cancel, and
        // "buttonBox_2" on the results page holds Close. Both buttons must reject and hide the
        // dialog.
        const QString boxName = resultsShown ? QStringLiteral("buttonBox_2") : QStringLiteral("buttonBox");
        auto *box = dialog.findChild<QDialogButtonBox *>(boxName);
        QPushButton *button = box->button(resultsShown ? QDialogButtonBox::Close : QDialogButtonBox::Cancel);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(rejected.count(), 1);
        QCOMPARE(accepted.count(), 0);
        QVERIFY(!dialog.isVisible());
    }

    // The owner's handling of the search: results of a finished search are
    // shown; a search cancelled by a library clear is not read.
    void searchResultsOfTheWatcher_data()
    {
        QTest::addColumn<bool>("clearLibrary");
        QTest::newRow("finished search") << false;
        QTest::newRow("library cleared after the search") << true;
    }

    void searchResultsOfTheWatcher()
    {
        QFETCH(bool, clearLibrary);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        writeMineral(folder.path(), QStringLiteral("Quartz"), 101, {206, 465});
        writeMineral(folder.path(), QStringLiteral("Calcite"), 102, {282, 712, 1086});
        writeMineral(folder.path(), QStringLiteral("Gypsum"), 103, {414, 1008});
        PathManager::instance()->setLibraryPaths({LibraryPathEntry(folder.path(), true, false, false, {})});
        RLibrary library;
        library.readLibraryFromDisk();
        QCOMPARE(library.count(), 3);
        // The query is the first library spectrum, prepared in fingerprint mode.
        const SpectrumFingerprint query(RLibrary::prepareQuery(library.spectrumData(0), {}, CorrelationMode::Fingerprint),
                                        CorrelationParameters());

        LCAnalysisProgressDialog dialog;
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        // The direct connection runs inside library.clear(), so the watcher is cancelled and
        // finished before clear() goes on.
        connect(&library, &RLibrary::dataAboutToBeInvalidated, &dialog, [&dialog] {
            dialog.watcher.cancel();
            dialog.watcher.waitForFinished();
        }, Qt::DirectConnection);
        // Results are shown only if the future holds any. Otherwise close() rejects the dialog,
        // which is what the cleared-library row expects.
        connect(&dialog.watcher, &QFutureWatcherBase::finished, &dialog, [&dialog] {
            if (dialog.watcher.future().resultCount() > 0)
                dialog.showResults(dialog.watcher.result());
            else
                dialog.close();
        });
        dialog.show();
        // waitForFinished blocks until the search ends, but the watcher's finished signal is
        // handled only once the event loop turns inside the QTRY below. With clearLibrary, the
        // clear therefore falls between the end of the search and that handler.
        dialog.watcher.setFuture(library.computeLinearCombinations(query, CorrelationParameters()));
        dialog.watcher.waitForFinished();
        QCOMPARE(dialog.watcher.future().resultCount(), 1);
        if (clearLibrary)
            library.clear();
        // Waits up to 20 s for either outcome: the results page, or the dialog closed.
        QTRY_VERIFY_WITH_TIMEOUT(pages(dialog)->currentIndex() == 1 || !dialog.isVisible(), 20000);

        if (clearLibrary) {
            QCOMPARE(rejected.count(), 1);
            // After the clear the dialog stays on its progress page and its list is never filled.
            QCOMPARE(pages(dialog)->currentIndex(), 0);
            QCOMPARE(list(dialog)->count(), 0);
        } else {
            QCOMPARE(rejected.count(), 0);
            QVERIFY(list(dialog)->count() > 0);
            QVERIFY(!list(dialog)->findItems(QStringLiteral("Quartz"), Qt::MatchContains).isEmpty());
        }
    }
};

QTEST_MAIN(TestLCAnalysisProgressDialog)
#include "tst_lcanalysisprogressdialog.moc"
