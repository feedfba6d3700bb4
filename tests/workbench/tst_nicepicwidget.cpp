/*
 * Tests for NicePicWidget, the panel that shows a mineral's stored pictures and their records in a
 * text browser, and for DialogShowNicePic, which hosts one. initTestCase points the picture store
 * at a temporary folder, and init empties it before each test, so every test writes exactly the
 * pictures it needs. Each test then builds a widget, names a mineral and checks the spin box range
 * and suffix, the panel's plain text and the first image format in the browser's document. The
 * helpers find children by object name, so a renamed child gives a null pointer that the test then
 * dereferences.
 */
#include "dialogshownicepic.h"
#include "nicepicwidget.h"
#include "picturestorefixtures.h"
#include "testenvironment.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

namespace {

// The image of the panel's document: its format (source, width).
QTextImageFormat shownImage(const NicePicWidget &widget)
{
    // Walks every block and every fragment of the browser's document and returns the format of the
    // first image fragment. A document with no image yields a default QTextImageFormat with an
    // empty name, which then fails the endsWith checks.
    const QTextDocument *document = widget.findChild<QTextBrowser *>(QStringLiteral("textBrowser"))->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                return it.fragment().charFormat().toImageFormat();
        }
    }
    return QTextImageFormat();
}

// Compares record fields as the reader sees them: any markup in the panel is already rendered or
// escaped in this text.
QString panelText(const NicePicWidget &widget)
{
    return widget.findChild<QTextBrowser *>(QStringLiteral("textBrowser"))->toPlainText();
}

// Returns null when no button has that object name.
QPushButton *button(const NicePicWidget &widget, const char *name)
{
    return widget.findChild<QPushButton *>(QLatin1String(name));
}

} // namespace

// The temporary directory holds both the isolated settings and the picture store for every test in
// the class.
class TestNicePicWidget : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_nicepicwidget"), m_dir.filePath(QStringLiteral("settings")));
        // This runs before any widget is built, so every widget in the tests reads its pictures
        // from this folder.
        usePictureStore(m_dir.filePath(QStringLiteral("pictures")));
    }

    // Counts written by one test would otherwise carry over into the next one's spin box range.
    void init() { clearPictureStore(); }

    // With no picture stored, the maximum stays 1 while the suffix shows 0. The spin box therefore
    // keeps the valid range 1 to 1 instead of an empty range.
    void numberRangeFollowsTheCount_data()
    {
        QTest::addColumn<int>("pictures");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("three") << 3 << 3 << " / 3";
        QTest::newRow("none") << 0 << 1 << " / 0";
    }

    void numberRangeFollowsTheCount()
    {
        QFETCH(int, pictures);
        QFETCH(int, maximum);
        QFETCH(QString, suffix);
        for (int n = 0; n < pictures; ++n)
            writeStoredPicture(QStringLiteral("Quartz"), n);

        NicePicWidget widget;
        widget.setMineralName(QStringLiteral("Quartz"));
        QCOMPARE(widget.spinBox()->minimum(), 1);
        QCOMPARE(widget.spinBox()->maximum(), maximum);
        QCOMPARE(widget.spinBox()->suffix(), suffix);
        // The shown number is 1-based: number 1 is the picture stored as 0. The panel starts with
        // the mineral's name even when there is no picture.
        QCOMPARE(widget.currentNumber(), 1);
        QVERIFY(panelText(widget).startsWith(QLatin1String("Quartz")));
    }

    void steppingStaysInRange()
    {
        for (int n = 0; n < 3; ++n)
            writeStoredPicture(QStringLiteral("Quartz"), n);
        NicePicWidget widget;
        widget.setMineralName(QStringLiteral("Quartz"));
        QSignalSpy changed(&widget, &NicePicWidget::indexChanged);
        // Starting at 1 with three pictures, two clicks step to 2 and 3. The other two hit the top
        // and must neither move the number nor emit a signal.
        for (int i = 0; i < 4; ++i)
            button(widget, "next")->click();
        QCOMPARE(widget.currentNumber(), 3);
        // Number 3 shows stored picture 2, so both the panel text and the image file carry index
        // 2.
        QVERIFY(panelText(widget).contains(QLatin1String("picture 2")));
        QVERIFY(shownImage(widget).name().endsWith(QLatin1String("Quartz_2.jpg")));
        for (int i = 0; i < 4; ++i)
            button(widget, "previous")->click();
        QCOMPARE(widget.currentNumber(), 1);
        QVERIFY(panelText(widget).contains(QLatin1String("picture 0")));
        // Two steps up and two down give four signals. The clicks at either end add none.
        QCOMPARE(changed.count(), 4);
    }

    void pictureWidthFollowsThePanel()
    {
        writeStoredPicture(QStringLiteral("Quartz"), 0);
        NicePicWidget widget;
        // The widget is shown and exposed before the mineral is set, so the browser has a real
        // width when the image is first sized.
        widget.resize(500, 400);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        widget.setMineralName(QStringLiteral("Quartz"));
        // Enlarging after loading must rescale the picture. QTRY_COMPARE polls because the resize
        // arrives through events. For example, a browser 650 pixels wide expects an image width of
        // int(650 * 0.9) = 585.
        widget.resize(700, 500);
        const auto *browser = widget.findChild<QTextBrowser *>(QStringLiteral("textBrowser"));
        QTRY_COMPARE(int(shownImage(widget).width()), int(browser->width() * 0.9));
        // Confirms the comparison ran against the enlarged browser rather than the first, 500-wide
        // layout.
        QVERIFY(browser->width() > 600);
    }

    // Record texts are shown as text; the picture is found also for names with '#'.
    void recordIsShownEscapedWithItsPicture()
    {
        // The name holds '#', spaces and angle brackets. Unescaped, these would be read as a URL
        // fragment or as markup.
        const QString name = QStringLiteral("Quartz #2 <rot>");
        writeStoredJpg(name, 0);
        NicePicInfo record = storedRecord(name, 0);
        // Collection, remark and locality get markup-like text, a newline, quotes and '%', all of
        // which must come out literally.
        record.collection = QStringLiteral("<b>Sammlung</b> & Co");
        record.remark = QStringLiteral("Zeile 1\nZeile 2 <i>");
        record.locality = QStringLiteral("Fundort \"50%\"");
        QVERIFY(NicePicInfo::writeJsonFile(NicePicInfos::jsonFilePath(name, 0), record));

        NicePicWidget widget;
        widget.resize(500, 600);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        widget.setMineralName(name);
        const QString text = panelText(widget);
        // QVERIFY2 prints the whole panel text when the check fails.
        QVERIFY2(text.startsWith(name), qPrintable(text));
        QVERIFY(text.contains(QLatin1String("<b>Sammlung</b> & Co")));
        QVERIFY(text.contains(QLatin1String("Fundort \"50%\"")));
        QVERIFY(text.contains(QLatin1String("Zeile 1\nZeile 2 <i>")));

        // The image format's name is a URL; toLocalFile turns it back into a file path.
        const QUrl source(shownImage(widget).name());
        // Doubled separators in the store path are collapsed so that it matches the path read back
        // from the URL.
        QCOMPARE(source.toLocalFile(), NicePicInfos::jpgFilePath(name, 0).replace(QStringLiteral("//"), "/"));
        widget.grab(); // lays the panel out, which loads the picture
        const auto *browser = widget.findChild<QTextBrowser *>(QStringLiteral("textBrowser"));
        // The document keeps the loaded image under the same URL. An invalid variant means the
        // picture was never loaded.
        const QVariant image = browser->document()->resource(QTextDocument::ImageResource, source);
        QVERIFY(image.isValid());
        // The image must have the stored file's dimensions.
        QCOMPARE(image.value<QImage>().size(), QSize(64, 48));
    }

    void deletionShowsThePictureBefore()
    {
        for (int n = 0; n < 3; ++n)
            writeStoredPicture(QStringLiteral("Quartz"), n);
        NicePicWidget widget;
        widget.setMineralName(QStringLiteral("Quartz"));
        // Selects the last of the three pictures before deleting it.
        widget.setCurrentNumber(3);
        button(widget, "buttonDelete")->click();
        QCOMPARE(widget.infos().count(), 2);
        QCOMPARE(widget.spinBox()->suffix(), QStringLiteral("/2"));
        QCOMPARE(widget.spinBox()->maximum(), 2);
        // After the last picture is deleted, the widget falls back to the one before it: number 2,
        // stored picture 1.
        QCOMPARE(widget.currentNumber(), 2);
        QVERIFY(panelText(widget).contains(QLatin1String("picture 1")));
        QVERIFY(shownImage(widget).name().endsWith(QLatin1String("Quartz_1.jpg")));

        widget.setCurrentNumber(1);
        button(widget, "buttonDelete")->click(); // the first: the new first is shown
        // Text and file name are checked separately: the text must mention picture 1 while the
        // image file carries index 0.
        QCOMPARE(widget.spinBox()->suffix(), QStringLiteral("/1"));
        QCOMPARE(widget.currentNumber(), 1);
        QVERIFY(panelText(widget).contains(QLatin1String("picture 1")));
        QVERIFY(shownImage(widget).name().endsWith(QLatin1String("Quartz_0.jpg")));

        button(widget, "buttonDelete")->click(); // the last one
        // With nothing left, the suffix shows 0 but the number stays at the spin box minimum of 1,
        // and no picture text remains.
        QCOMPARE(widget.spinBox()->suffix(), QStringLiteral("/0"));
        QCOMPARE(widget.currentNumber(), 1);
        QVERIFY(!panelText(widget).contains(QLatin1String("picture")));
    }

    // The dialog exposes its embedded panel. The test drives the panel through that pointer and
    // checks the dialog's title and that number 1 shows stored picture 0.
    void dialogHoldsOneBrowser()
    {
        writeStoredPicture(QStringLiteral("Quartz"), 0);
        DialogShowNicePic dialog;
        QVERIFY(dialog.nicePicWidget());
        dialog.nicePicWidget()->setMineralName(QStringLiteral("Quartz"));
        dialog.nicePicWidget()->setCurrentNumber(1);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Mineral Erkennungsbild"));
        QVERIFY(panelText(*dialog.nicePicWidget()).contains(QLatin1String("picture 0")));
    }
};

// QTEST_MAIN creates the application object that the widgets need. The moc include is required
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestNicePicWidget)
#include "tst_nicepicwidget.moc"
