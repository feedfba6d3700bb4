/*
 * Tests for RamanLibraryModel, the seven-column table over library records, and for
 * RichTextItemDelegate, which paints its rich-text formula cells. Records come from entry().
 * Scores are set separately through setResultScores and are coloured only when their count matches
 * the rows. Picture counts in PictureColumn are checked against NicePicInfos reading the same
 * temporary store. Delegate tests paint into white images under a palette with two distinct text
 * colours, so colours and the cut-off mark can be found pixel by pixel.
 */
#include "nicepicinfos.h"
#include "picturestorefixtures.h"
#include "ramanlibrarymodel.h"
#include "richtextitemdelegate.h"
#include "testenvironment.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// The ident number defaults to "1" followed by the name's length, and the RRUFF id to "R0"
// followed by it. "Quartz" gives "16" and "R06". The formula is parsed through Chemistry.
rruff_infos entry(const QString &name, const QString &formula = QString(), const QString &ident = QString())
{
    rruff_infos info;
    info.name = name;
    info.identNumber = ident.isEmpty() ? QStringLiteral("1%1").arg(name.size()) : ident;
    info.rruffId = QStringLiteral("R0%1").arg(name.size());
    info.database = QStringLiteral("RRUFF");
    info.chemistry = Chemistry(formula);
    return info;
}

// Returns n records named Mineral0, Mineral1, and so on, all with the same formula.
QVector<rruff_infos> entries(int n)
{
    QVector<rruff_infos> result;
    for (int i = 0; i < n; ++i)
        result.append(entry(QStringLiteral("Mineral%1").arg(i), QStringLiteral("SiO<sub>2</sub>")));
    return result;
}

// Returns an invalid QVariant for a row or column outside the model, since the index is then
// invalid.
QVariant cell(const RamanLibraryModel &model, int row, int column, int role = Qt::DisplayRole)
{
    return model.data(model.index(row, column), role);
}

// The comparison is exact, so blended edge pixels of a glyph do not count; only pixels painted in
// the pure colour do.
bool hasColour(const QImage &image, const QColor &colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// Both colours differ from each other and from the white highlight set in initTestCase. A found
// pixel therefore tells which palette role was used.
const QColor textColour(180, 20, 20);
const QColor highlightedTextColour(20, 20, 180);

} // namespace

class TestRamanLibraryModel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_ramanlibrarymodel"), m_dir.filePath(QStringLiteral("settings")));
        usePictureStore(m_dir.filePath(QStringLiteral("pictures")));
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Text, textColour);
        palette.setColor(QPalette::HighlightedText, highlightedTextColour);
        // A white highlight on a white image keeps selection backgrounds out of the colour checks.
        palette.setColor(QPalette::Highlight, Qt::white);
        QApplication::setPalette(palette);
    }

    // Each test starts with an empty picture store.
    void init() { clearPictureStore(); }

    // Before any data is set, the model offers 100 placeholder rows. Column 1 reads "Wird geladen
    // ...", the other checked columns and roles are invalid, and every row has no children.
    void loadingRowsBeforeTheFirstRecords()
    {
        RamanLibraryModel model;
        QCOMPARE(model.rowCount(), 100);
        QCOMPARE(model.columnCount(), 7);
        for (int row : {0, 99}) {
            QCOMPARE(cell(model, row, 1).toString(), QStringLiteral("Wird geladen ..."));
            for (int column : {0, 2, 5, 6})
                QVERIFY(!cell(model, row, column).isValid());
            QVERIFY(!cell(model, row, 1, RamanLibraryModel::SortRole).isValid());
            QVERIFY(!cell(model, row, 1, RamanLibraryModel::ChemistryRole).isValid());
        }
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        QCOMPARE(model.columnCount(model.index(0, 0)), 0);
    }

    void emptyLibraryHasNoRows()
    {
        RamanLibraryModel model;
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // An empty list replaces the placeholders with zero rows through exactly one model reset.
        model.setLibraryData({});
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!cell(model, 0, 1).isValid());
    }

    void recordsInTheirColumns()
    {
        RamanLibraryModel model;
        rruff_infos quartz = entry(QStringLiteral("Quartz"), QStringLiteral("SiO<sub>2</sub>"), QStringLiteral("101"));
        quartz.rruffId = QStringLiteral("R040031");
        quartz.database = QStringLiteral("RRUFF-2023");
        model.setLibraryData({quartz});
        // Column 0 shows "--" with no scores, and the picture column shows "0" because the store
        // is empty. Display and sort roles agree in every column.
        const QStringList expected{"--", "Quartz", "SiO<sub>2</sub>", "101", "R040031", "0", "RRUFF-2023"};
        for (int column = 0; column < 7; ++column) {
            QCOMPARE(cell(model, 0, column).toString(), expected[column]);
            QCOMPARE(cell(model, 0, column, RamanLibraryModel::SortRole).toString(), expected[column]);
            // The chemistry role returns the row's Chemistry from any column.
            const Chemistry chemistry = cell(model, 0, column, RamanLibraryModel::ChemistryRole).value<Chemistry>();
            QCOMPARE(chemistry.plainFormula(), QStringLiteral("SiO2"));
            QVERIFY(!cell(model, 0, column, Qt::ToolTipRole).isValid());
            // The background of column 0 is left to the score tests.
            if (column > 0)
                QVERIFY(!cell(model, 0, column, Qt::BackgroundRole).isValid());
        }
        QVERIFY(!cell(model, 1, 1).isValid());
        // Row 1 and column 7 lie outside the single-row, seven-column model.
        QVERIFY(!model.data(model.index(0, 7)).isValid());
    }

    void headers()
    {
        RamanLibraryModel model;
        const QStringList expected{"Erg", "Mineral", "Formel", "Ident Nr.", "RRUFFID", "Bilder", "Datenbank"};
        for (int section = 0; section < 7; ++section) {
            QCOMPARE(model.headerData(section, Qt::Horizontal).toString(), expected[section]);
            // The vertical header carries only its alignment; its text is invalid.
            QCOMPARE(model.headerData(section, Qt::Vertical, Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft));
        }
        QVERIFY(!model.headerData(7, Qt::Horizontal).isValid());
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    }

    // 8.999 shows as "9.00" but takes a different colour from 9.0, so the colour follows the raw
    // value, not the rounded text. -1 means "no score": it shows and sorts as "--" without a
    // warning. Values below 0, above 10 and NaN are still shown with two decimals but log "strange
    // result value:".
    void scoresTextsColoursAndSortValues_data()
    {
        QTest::addColumn<double>("score");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour"); // invalid: none
        QTest::addColumn<bool>("strange");

        QTest::newRow("9.0") << 9.0 << "9.00" << QColor(98, 239, 96) << false;
        QTest::newRow("10") << 10.0 << "10.00" << QColor(98, 239, 96) << false;
        QTest::newRow("8.999") << 8.999 << "9.00" << QColor(139, 244, 139) << false;
        QTest::newRow("7.0") << 7.0 << "7.00" << QColor(206, 244, 121) << false;
        QTest::newRow("6.0") << 6.0 << "6.00" << QColor(236, 243, 164) << false;
        QTest::newRow("5.0") << 5.0 << "5.00" << QColor(240, 215, 184) << false;
        QTest::newRow("4.99") << 4.99 << "4.99" << QColor() << false;
        QTest::newRow("0") << 0.0 << "0.00" << QColor() << false;
        QTest::newRow("-1") << -1.0 << "--" << QColor() << false;
        QTest::newRow("-2.5") << -2.5 << "-2.50" << QColor() << true;
        QTest::newRow("10.1") << 10.1 << "10.10" << QColor(98, 239, 96) << true;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "nan" << QColor() << true;
    }

    void scoresTextsColoursAndSortValues()
    {
        QFETCH(double, score);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QFETCH(bool, strange);

        RamanLibraryModel model;
        model.setLibraryData(entries(2));
        // The second score only makes the count match the two rows.
        model.setResultScores({score, 3.0});
        // The collector starts after the scores are set, so it sees warnings issued while data()
        // is read.
        MessageCollector messages;
        QCOMPARE(cell(model, 0, 0).toString(), text);
        const QVariant background = cell(model, 0, 0, Qt::BackgroundRole);
        QCOMPARE(background.isValid(), colour.isValid());
        if (colour.isValid())
            QCOMPARE(background.value<QColor>(), colour);
        const QVariant sortValue = cell(model, 0, 0, RamanLibraryModel::SortRole);
        if (score == -1.0) {
            QCOMPARE(sortValue.toString(), QStringLiteral("--"));
        } else {
            // Scores sort as doubles, so the column sorts numerically; only -1 sorts as the string
            // "--".
            QCOMPARE(int(sortValue.type()), int(QVariant::Double));
            // NaN never equals itself, so both values are checked for NaN instead.
            QVERIFY(sortValue.toDouble() == score || (std::isnan(score) && std::isnan(sortValue.toDouble())));
        }
        const bool warned = !messages.warnings().filter(QStringLiteral("strange result value:")).isEmpty();
        QCOMPARE(warned, strange);
    }

    void scoresOfAnotherLengthGiveNoColours()
    {
        RamanLibraryModel model;
        model.setLibraryData(entries(3));
        // Two scores for three rows: the first two rows still show and sort by their scores, row 2
        // shows "--", and no row is coloured.
        model.setResultScores({9.5, 8.5});
        QCOMPARE(cell(model, 0, 0).toString(), QStringLiteral("9.50"));
        QCOMPARE(cell(model, 1, 0, RamanLibraryModel::SortRole).toDouble(), 8.5);
        QCOMPARE(cell(model, 2, 0).toString(), QStringLiteral("--"));
        QCOMPARE(cell(model, 2, 0, RamanLibraryModel::SortRole).toString(), QStringLiteral("--"));
        for (int row = 0; row < 3; ++row)
            QVERIFY(!cell(model, row, 0, Qt::BackgroundRole).isValid());

        // Too many scores give no colours either.
        model.setResultScores({9.5, 8.5, 7.5, 6.5});
        QVERIFY(!cell(model, 0, 0, Qt::BackgroundRole).isValid());
    }

    void newRecordsDropTheScores()
    {
        RamanLibraryModel model;
        model.setLibraryData(entries(2));
        model.setResultScores({9.5, 8.5});
        // New records drop old scores even when the row count is the same.
        model.setLibraryData(entries(2));
        QCOMPARE(cell(model, 0, 0).toString(), QStringLiteral("--"));
        QVERIFY(!cell(model, 0, 0, Qt::BackgroundRole).isValid());
        model.setResultScores({});
        QCOMPARE(cell(model, 1, 0).toString(), QStringLiteral("--"));
    }

    void scoresAnnounceColumnZeroOnly()
    {
        RamanLibraryModel model;
        model.setLibraryData(entries(4));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset);
        // Scores change only column 0. They are announced as one dataChanged from (0,0) to (3,0),
        // without a reset.
        model.setResultScores({1, 2, 3, 4});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].value<QModelIndex>(), model.index(0, 0));
        QCOMPARE(changed[0][1].value<QModelIndex>(), model.index(3, 0));
        QCOMPARE(reset.count() + aboutToReset.count(), 0);
    }

    void modelTesterFindsNoFault()
    {
        RamanLibraryModel model;
        // The tester checks the model's consistency on each change. The sequence includes scores
        // before data, empty data and mismatched counts.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setResultScores({5.0});
        model.setLibraryData({});
        model.setResultScores({});
        model.setResultScores({1.0, 2.0});
        model.setLibraryData(entries(50));
        model.setResultScores(QVector<double>(50, 7.5));
        model.setResultScores({});
        model.setLibraryData(entries(3));
    }

    void pictureCountsFollowTheStore()
    {
        writeStoredPicture(QStringLiteral("Quartz"), 0);
        writeStoredPicture(QStringLiteral("Quartz"), 1);
        writeStoredPicture(QStringLiteral("Smoky_Quartz"), 0);
        writeStoredJpg(QStringLiteral("Calcite"), 0);
        writeStoredPicture(QStringLiteral("Quartz_1"), 0);
        RamanLibraryModel model;
        // The names include shared prefixes ("Quartz", "Quartz_1", "Smoky", "Smoky_Quartz"), a
        // JPEG without a record (Calcite), an empty name and "..". Each row must report
        // NicePicInfos' own count.
        const QStringList names{"Quartz", "Smoky_Quartz", "Calcite", "Quartz_1", "Smoky", "", ".."};
        QVector<rruff_infos> records;
        for (const QString &name : names)
            records.append(entry(name));
        model.setLibraryData(records);
        auto expectCountsOfTheStore = [&] {
            for (int row = 0; row < names.size(); ++row) {
                const QVariant shown = cell(model, row, RamanLibraryModel::PictureColumn);
                // The count is an int in both the display and sort roles, so the column sorts
                // numerically.
                QCOMPARE(int(shown.type()), int(QVariant::Int));
                QCOMPARE(shown.toInt(), NicePicInfos(names[row]).count());
                QCOMPARE(cell(model, row, RamanLibraryModel::PictureColumn, RamanLibraryModel::SortRole), shown);
            }
        };
        expectCountsOfTheStore();
        // Quartz has 2: the picture stored under "Quartz_1" is not counted for "Quartz".
        QCOMPARE(cell(model, 0, RamanLibraryModel::PictureColumn).toInt(), 2);

        // Changes show at once, without waiting for the folder watcher. File
        // systems stamp folders with a coarse clock (a few milliseconds): let
        // it tick on, so that each change gives the folder a new time.
        const auto letFolderClockTick = [] { QTest::qSleep(30); };
        letFolderClockTick();
        // Counts are read right after writing, before any folder notification could arrive.
        writeStoredPicture(QStringLiteral("Quartz"), 2);
        writeStoredRecord(QStringLiteral("Calcite"), 0);
        expectCountsOfTheStore();
        QCOMPARE(cell(model, 0, RamanLibraryModel::PictureColumn).toInt(), 3);
        letFolderClockTick();
        // Removal through NicePicInfos must also show at once, bringing Quartz back to 2.
        QVERIFY(NicePicInfos(QStringLiteral("Quartz")).removePicture(0));
        expectCountsOfTheStore();
        QCOMPARE(cell(model, 0, RamanLibraryModel::PictureColumn).toInt(), 2);
    }

    void folderChangesAnnounceThePictureColumn()
    {
        RamanLibraryModel model;
        model.setLibraryData({entry(QStringLiteral("Quartz"))});
        // The count is read once before the spy starts, so the later change has to come from the
        // folder watcher.
        QCOMPARE(cell(model, 0, RamanLibraryModel::PictureColumn).toInt(), 0);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        writeStoredPicture(QStringLiteral("Quartz"), 0);
        // Waits up to 20 seconds for the watcher's notification, which must name the picture cell
        // of row 0.
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), 20000);
        QCOMPARE(changed[0][0].value<QModelIndex>(), model.index(0, RamanLibraryModel::PictureColumn));
        QCOMPARE(cell(model, 0, RamanLibraryModel::PictureColumn).toInt(), 1);
    }

    // Cell width relative to the laid-out formula; text starts 3 pixels in.
    void delegateMarksCutOffText_data()
    {
        // extraWidth is added to the laid-out formula's width. With the 3-pixel indent, +4 fits
        // the text while 0 does not.
        QTest::addColumn<int>("extraWidth");
        QTest::addColumn<bool>("cutOff");
        QTest::newRow("much narrower") << -60 << true;
        QTest::newRow("as wide as the text") << 0 << true;
        QTest::newRow("room for the indent") << 4 << false;
        QTest::newRow("much wider") << 60 << false;
    }

    void delegateMarksCutOffText()
    {
        QFETCH(int, extraWidth);
        QFETCH(bool, cutOff);

        RamanLibraryModel model;
        model.setLibraryData({entry(QStringLiteral("Muscovite"),
                                    QStringLiteral("KAl<sub>2</sub>(Si<sub>3</sub>Al)O<sub>10</sub>(OH)<sub>2</sub>"))});
        const QModelIndex formula = model.index(0, 2);
        RichTextItemDelegate delegate;
        QStyleOptionViewItem option;
        option.font = QApplication::font();
        option.palette = QApplication::palette();
        option.state = QStyle::State_Enabled;
        // The size hint is the laid-out formula's size. Over 100 pixels keeps the -60 row
        // meaningful.
        const QSize text = delegate.sizeHint(option, formula);
        QVERIFY(text.width() > 100);
        option.rect = QRect(0, 0, text.width() + extraWidth, 30);
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        delegate.paint(&painter, option, formula);
        painter.end();

        // The mark colour is taken from the style's standard palette, not the application palette
        // changed in initTestCase.
        const QColor mark = QApplication::style()->standardPalette().color(QPalette::WindowText);
        // Samples the pixel three columns from the right edge and three rows above the bottom of
        // the 30-pixel-high cell.
        QCOMPARE(image.pixelColor(option.rect.width() - 3, 27) == mark, cutOff);
    }

    void delegateTakesThePaletteColours_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("normal") << int(QStyle::State_Enabled) << textColour;
        // Selected but inactive cells keep the Text colour; only active selection switches to
        // HighlightedText.
        QTest::newRow("selected, inactive") << int(QStyle::State_Enabled | QStyle::State_Selected) << textColour;
        QTest::newRow("selected, active")
            << int(QStyle::State_Enabled | QStyle::State_Selected | QStyle::State_Active) << highlightedTextColour;
    }

    void delegateTakesThePaletteColours()
    {
        QFETCH(int, state);
        QFETCH(QColor, colour);

        RamanLibraryModel model;
        model.setLibraryData({entry(QStringLiteral("Mica"), QStringLiteral("<b>MMMM</b>"))});
        RichTextItemDelegate delegate;
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 200, 60);
        option.font = QApplication::font();
        // A 30-pixel bold formula gives glyph pixels painted in the pure colour.
        option.font.setPixelSize(30);
        option.palette = QApplication::palette();
        option.state = QStyle::State(state);
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 2));
        painter.end();

        QVERIFY(hasColour(image, colour));
        // Exactly one of the two palette colours must appear.
        const QColor other = colour == textColour ? highlightedTextColour : textColour;
        QVERIFY(!hasColour(image, other));
    }

    // One delegate painting cells in turn paints each as a fresh one would:
    // nothing of an earlier cell's font, colours or text carries over.
    void delegatePaintsEachCellAsAFreshOne()
    {
        RamanLibraryModel model;
        model.setLibraryData({entry(QStringLiteral("Mica"), QStringLiteral("<b>MMMM</b>")),
                              entry(QStringLiteral("Gypsum"), QStringLiteral("CaSO<sub>4</sub>·2H<sub>2</sub>O"))});
        // Paints one formula cell through the given delegate with the given font size and
        // selection.
        const auto picture = [&model](const RichTextItemDelegate &delegate, int row, int pixelSize, bool selected) {
            QStyleOptionViewItem option;
            option.rect = QRect(0, 0, 90, 40);
            option.font = QApplication::font();
            option.font.setPixelSize(pixelSize);
            option.palette = QApplication::palette();
            option.state = QStyle::State_Enabled;
            if (selected)
                option.state |= QStyle::State_Selected | QStyle::State_Active;
            QImage image(option.rect.size(), QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            delegate.paint(&painter, option, model.index(row, 2));
            return image;
        };
        RichTextItemDelegate shared;
        for (int round = 0; round < 2; ++round) {
            for (int row : {0, 1}) {
                for (int pixelSize : {12, 25}) {
                    for (bool selected : {false, true}) {
                        // A fresh delegate for each combination is compared with the shared one.
                        // The second round also checks that the last cell of round one leaves
                        // nothing behind.
                        const RichTextItemDelegate fresh;
                        QCOMPARE(picture(shared, row, pixelSize, selected), picture(fresh, row, pixelSize, selected));
                        // Size hints under a default option must also match those of a fresh
                        // delegate.
                        QCOMPARE(shared.sizeHint(QStyleOptionViewItem(), model.index(row, 2)),
                                 fresh.sizeHint(QStyleOptionViewItem(), model.index(row, 2)));
                    }
                }
            }
        }
    }

    void sampleSizesFollowTheFont()
    {
        RichTextItemDelegate delegate;
        QStyleOptionViewItem small;
        small.font = QApplication::font();
        small.font.setPixelSize(10);
        QStyleOptionViewItem large = small;
        large.font.setPixelSize(20);
        // The formula sample is taller than the 10-pixel font, and the text sample is wider than
        // 55 pixels at that size. Both grow with the font.
        QVERIFY(delegate.sampleFormulaHeight(small) > 10);
        QVERIFY(delegate.sampleFormulaHeight(large) > delegate.sampleFormulaHeight(small));
        QVERIFY(delegate.sampleTextWidth(large) > delegate.sampleTextWidth(small));
        QVERIFY(delegate.sampleTextWidth(small) > 11 * 5);
    }
};

QTEST_MAIN(TestRamanLibraryModel)
#include "tst_ramanlibrarymodel.moc"
