/*
 * Shows one stored picture of a mineral at a time, with its record as HTML in a text browser, and
 * lets the user page through the pictures or delete them. The spin box holds a 1-based number, and
 * its value changes call setIndex with the 0-based index, which reads the record through
 * NicePicInfos and passes it to showInfo. showInfo builds the image path from the spin box's
 * number and keeps the record, so a resize can draw it again at the new width. Deleting renumbers
 * the files through NicePicInfos, then moves the spin box with its signals blocked and shows the
 * result once.
 */
#include "nicepicwidget.h"

#include "logcategories.h"
#include "pathmanager.h"
#include "ui_nicepicwidget.h"

#include <QSignalBlocker>
#include <QUrl>

#include <algorithm>

namespace {

// One row of the record table; value is HTML already.
QString tableRow(const QString &label, const QString &value)
{
    return QStringLiteral("<TR> <TD>") + label + QStringLiteral("</TD> <TD>") + value + QStringLiteral("</TD> </TR>\n");
}

} // namespace

NicePicWidget::NicePicWidget(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::NicePicWidget>())
{
    ui->setupUi(this);
    // The buttons only step the spin box, and the display follows from its valueChanged, so at
    // either end of the range they change nothing.
    connect(ui->previous, &QPushButton::clicked, ui->current, &QSpinBox::stepDown);
    connect(ui->next, &QPushButton::clicked, ui->current, &QSpinBox::stepUp);
    connect(ui->buttonDelete, &QPushButton::clicked, this, &NicePicWidget::deleteCurrent);
    connect(ui->current, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int value) { setIndex(value - 1); });
}

NicePicWidget::~NicePicWidget() = default;

void NicePicWidget::setMineralName(const QString &mineralName)
{
    pictures = NicePicInfos(mineralName);
    setIndex(0);
    const int c = pictures.count();
    ui->current->setSuffix(QStringLiteral(" / %1").arg(c));
    // With no pictures, setMaximum(0) followed by setMinimum(1) leaves a range of 1 to 1 under the
    // suffix " / 0".
    ui->current->setMaximum(c);
    ui->current->setMinimum(1);
}

void NicePicWidget::setIndex(int index)
{
    const int c = pictures.count();
    qCDebug(lcUiGeneral) << "setIndex index, available" << index << c;
    // An index out of range, which is every index when there are no pictures, shows an empty
    // record and emits nothing.
    if (index >= 0 && index < c) {
        showInfo(pictures.info(uint(index)));
        emit indexChanged(index);
    } else {
        showInfo(NicePicInfo());
    }
}

void NicePicWidget::setCurrentNumber(int number)
{
    ui->current->setValue(number);
}

void NicePicWidget::setMaximumNumber(int number)
{
    ui->current->setMaximum(number);
}

int NicePicWidget::currentNumber() const
{
    return ui->current->value();
}

QSpinBox *NicePicWidget::spinBox() const
{
    return ui->current;
}

QPushButton *NicePicWidget::deleteButton() const
{
    return ui->buttonDelete;
}

NicePicInfos NicePicWidget::infos() const
{
    return pictures;
}

void NicePicWidget::showInfo(const NicePicInfo &record)
{
    shownInfo = record;
    // The image number comes from the spin box, not from the record; number 3 of a mineral gives
    // <name>_2.jpg.
    const int n = currentNumber() - 1;
    const QString name = pictures.mineralName();
    const QString jpgFolder = PathManager::instance()->nicePicJpgPath();
    const QString pictureUrl =
        QUrl::fromLocalFile(jpgFolder + name + QLatin1Char('_') + QString::number(n) + QStringLiteral(".jpg"))
            .toString(QUrl::FullyEncoded);
    // Escaping has to come before the line breaks become <br>, or the tags themselves would be
    // escaped.
    QString remark = record.remark.toHtmlEscaped();
    remark.replace(QLatin1Char('\n'), QStringLiteral("<br>"));

    QString html;
    html += QStringLiteral("<h1 style=\"color: #5e9ca0;margin-left: 3cm;\"> ") + name.toHtmlEscaped()
            + QStringLiteral("</h1> <br>\n");
    html += QStringLiteral("<figure>\n");
    // The width is 90% of the browser's, so 600 px gives 540; this is why resizeEvent builds the
    // HTML again.
    html += QStringLiteral("<img src=\"") + pictureUrl.toHtmlEscaped() + QStringLiteral("\" width=\"")
            + QString::number(int(ui->textBrowser->width() * 0.9)) + QStringLiteral("\"   ");
    html += QStringLiteral("  alt=\"") + (record.mineral_name + QLatin1Char('_') + QString::number(n)).toHtmlEscaped()
            + QStringLiteral("\"/>\n");
    html += QStringLiteral("<figcaption>\n<TABLE>\n");
    html += tableRow(QStringLiteral("Copyright: "), QStringLiteral("&copy; ") + record.pic_copyright.toHtmlEscaped())
            + QStringLiteral("<br>");
    html += tableRow(QStringLiteral("Fundort: "), record.locality.toHtmlEscaped());
    html += tableRow(QStringLiteral("Sammlung: "), record.collection.toHtmlEscaped());
    html += tableRow(QStringLiteral("Anmerkung: "), remark);
    html += QStringLiteral("</TABLE>\n</figcaption>\n</figure>\n");
    ui->textBrowser->setHtml(html);
    qCDebug(lcUiGeneral) << "showing info:" << jpgFolder << name << record.mineral_name << n << pictures.count();
}

void NicePicWidget::resizeEvent(QResizeEvent *e)
{
    showInfo(shownInfo);
    QWidget::resizeEvent(e);
}

void NicePicWidget::deleteCurrent()
{
    // The result of removePicture is not checked; the count read afterwards decides the new range.
    const int n = currentNumber() - 1;
    pictures.removePicture(n);
    const int c = pictures.count();
    {
        // Spin box, picture and text move together to the picture before the
        // deleted one (the first when the first was deleted).
        const QSignalBlocker blocker(ui->current);
        ui->current->setMaximum(std::max(c, 1));
        // n is the deleted picture's 0-based index, so as a 1-based number it is the picture
        // before it. Deleting number 3 shows number 2, deleting number 1 shows the new first, and
        // deleting the only picture leaves 1 with "/0".
        ui->current->setValue(std::clamp(n, 1, std::max(c, 1)));
        ui->current->setSuffix(QStringLiteral("/%1").arg(c));
    }
    // This runs once after the blocker ends, so the new picture is shown even when the spin box
    // value stayed the same.
    setIndex(currentNumber() - 1);
}
