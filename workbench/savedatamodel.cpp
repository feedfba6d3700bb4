/*
 * Presents one SaveData as a two-level item model: top-level rows are points, and each has
 * itemsPerSector child rows in two columns, a label and a size or point count. A point index
 * carries internal id 0, while an item carries its point's row plus one, so parent() can rebuild
 * the point index without stored pointers. data() hands points to sectorData and items to
 * itemData, and MetadataRole answers for any index. The editing methods forward to SaveData and
 * then emit the matching row, reset or dataChanged signals, plus metadataChanged after clear,
 * load, setMetadata and successful stores.
 */
#include "savedatamodel.h"

#include "waitcursor.h"

#include <QFont>
#include <QIcon>
#include <QLocale>
#include <QPixmap>

#include <algorithm>
#include <optional>

namespace {

// Empty for a null or zero-sized image, so column 1 stays blank; a 640 by 480 picture gives
// "640x480".
QString sizeText(const QImage &image)
{
    if (image.isNull() || image.size().isEmpty())
        return {};
    return QStringLiteral("%1x%2").arg(image.width()).arg(image.height());
}

// The number of points, or -1 when x and y differ in length, so a mismatch shows in the view
// instead of a plausible count.
QVariant pointCount(const RamanData<Wavenumbers> &spectrum)
{
    return spectrum.x.size() == spectrum.y.size() ? spectrum.x.size() : -1;
}

QString spectrumText(const RamanData<Wavenumbers> &spectrum)
{
    // A mismatch gives an empty text, and a spectrum without points does too, because the loop
    // never runs.
    if (spectrum.x.size() != spectrum.y.size())
        return {};
    QString text;
    // One line per point, x and y separated by a tab and each rounded to 4 significant digits:
    // 1085.123 and 27.456 give "1085\t27.46".
    for (int i = 0; i < spectrum.x.size(); ++i)
        text += QStringLiteral("%1\t%2\n").arg(QString::number(spectrum.x.at(i), 'g', 4),
                                                QString::number(spectrum.y.at(i), 'g', 4));
    return text;
}

// Values are escaped; labels are our own texts. The label column is as
// wide as its labels, so that the values get the rest of the pane.
QString htmlTable(const QVector<QPair<QString, QString>> &rows)
{
    QStringList lines;
    for (const auto &row : rows)
        lines << QStringLiteral("<tr><td style=\"white-space:nowrap\"><b>%1</b></td><td>%2</td></tr>")
                     .arg(row.first, row.second.toHtmlEscaped());
    return QStringLiteral("<html><body><table>%1</table></body></html>").arg(lines.join(QLatin1Char('\n')));
}

// The score is the final result's own, as the summary prints it: none for
// a name typed by hand or an empty result.
QString identificationTable(const IdentificationData &data)
{
    const std::optional<double> score = finalIdentificationScore(data);
    return htmlTable({
        {SaveDataModel::tr("Automatisch identifiziert"), data.mineral_suggested_auto},
        {SaveDataModel::tr("Match-Qualität"), score ? QString::number(*score, 'g', 6) : QString()},
        {SaveDataModel::tr("Manuell ausgewählt"), data.mineral_suggested_manual},
    });
}

// A location without an exposure leaves the values measured with one empty.
QString exposureTable(const ExposureData &data)
{
    const bool exposed = hasExposure(data);
    const auto measured = [exposed](const QString &value) { return exposed ? value : QString(); };
    // Only time, gain and camera temperature depend on hasExposure; neutral filter and objective
    // are shown either way.
    return htmlTable({
        {SaveDataModel::tr("Belichtungszeit"), measured(QString::number(data.exp_time) + QStringLiteral(" s"))},
        {SaveDataModel::tr("Neutralfilter"), data.ND_filter_used},
        {SaveDataModel::tr("Objektiv"), data.exposure_objective},
        {SaveDataModel::tr("Gain"), measured(QString::number(data.gain) + QStringLiteral(" e-/count"))},
        {SaveDataModel::tr("Temperatur Kamera"),
         measured(QString::number(data.cam_temp, 'g', 6) + QStringLiteral(" °C"))},
    });
}

// Emptiness as the status icons judge it: an empty string, a null image, or a null variant; any
// other value, such as a number, counts as present.
bool isEmptyValue(const QVariant &value)
{
    if (value.userType() == QMetaType::QString)
        return value.toString().isEmpty();
    if (value.userType() == QMetaType::QImage)
        return value.value<QImage>().isNull();
    return value.isNull();
}

// The icon is loaded from the resources and scaled to 16 pixels wide on every call.
QIcon statusIcon(bool complete)
{
    const QPixmap pixmap(complete ? QStringLiteral(":/icons/task-complete.png")
                                  : QStringLiteral(":/icons/task-attention.png"));
    return QIcon(pixmap.scaledToWidth(16, Qt::SmoothTransformation));
}

} // namespace

SaveDataModel::SaveDataModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

SaveDataModel::~SaveDataModel() = default;

QModelIndex SaveDataModel::index(int row, int column, const QModelIndex &parent) const
{
    // Id 0 marks a point, and an item under point row r gets r + 1, so point 0's items are still
    // told apart from points: item 3 of point 2 has id 3. Rows are not checked here; rowCount
    // limits what views ask for.
    return createIndex(row, column, parent.isValid() ? quintptr(parent.row() + 1) : quintptr(0));
}

QModelIndex SaveDataModel::parent(const QModelIndex &index) const
{
    if (!index.isValid() || index.internalId() == 0)
        return {};
    // The item's point is rebuilt at column 0 from the id, so id 3 gives point row 2.
    return createIndex(int(index.internalId()) - 1, 0, quintptr(0));
}

int SaveDataModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_data.sectors().size();
    // Only the first column has children, as tree views expect.
    if (parent.internalId() == 0 && parent.column() == 0)
        return itemsPerSector;
    // Items and the second column of points have no children.
    return 0;
}

int SaveDataModel::columnCount(const QModelIndex &) const
{
    return 2;
}

QVariant SaveDataModel::data(const QModelIndex &index, int role) const
{
    // The metadata belong to the whole measurement: every index, the invalid one too.
    if (role == MetadataRole)
        return m_data.nonEmptySectorCount() > 0 ? QVariant(metadataTable()) : QVariant();
    if (!index.isValid())
        return {};
    // Items store their point as id minus one, and points use their own row; either must lie
    // within the current sectors, or nothing is returned.
    const bool isItem = index.internalId() != 0;
    const int sectorRow = isItem ? int(index.internalId()) - 1 : index.row();
    if (sectorRow < 0 || sectorRow >= m_data.sectors().size())
        return {};
    if (!isItem)
        return sectorData(sectorRow, index.column(), role);
    // Item rows outside the nine fixed items return nothing.
    if (index.row() < 0 || index.row() >= itemsPerSector)
        return {};
    return itemData(m_data.sectors().at(sectorRow), index.row(), index.column(), role);
}

QVariant SaveDataModel::sectorData(int row, int column, int role) const
{
    const SaveDataSector &sector = m_data.sectors().at(row);
    switch (role) {
    case Qt::DisplayRole: {
        if (column != 0)
            return {};
        const QString identification = sector.identification_data.mineral_final_identification;
        // Row 0 identified as "Quarz" reads "Messpunkt Nr. 1 (Quarz)"; the number is the row plus
        // one.
        return tr("Messpunkt Nr. %1 (%2)")
            .arg(row + 1)
            .arg(identification.isEmpty() ? tr("nicht identifiziert") : identification);
    }
    case Qt::FontRole:
        // The current point is drawn bold; weight 75 is Qt's bold weight.
        if (row == m_data.currentSectorIndex()) {
            QFont font;
            font.setWeight(75);
            return font;
        }
        return {};
    case PreviewRole:
        // A point's preview is its search-result picture, the same content as its item 1.
        return sector.identification_data.searchresult;
    default:
        return {};
    }
}

QVariant SaveDataModel::itemData(const SaveDataSector &sector, int item, int column, int role) const
{
    const IdentificationData &identification = sector.identification_data;
    const ExposureData &exposure = sector.exposure_data;
    if (role == Qt::DecorationRole) {
        if (column != 0)
            return {};
        // A spectrum's text is empty exactly when it has no points or x and
        // y differ in length: decided without writing the text.
        if (item == 2 || item == 3) {
            const RamanData<Wavenumbers> &spectrum = item == 2 ? exposure.rawSpectrum : exposure.processedSpectrum;
            return statusIcon(!spectrum.x.isEmpty() && spectrum.x.size() == spectrum.y.size());
        }
        // The exposure's table always has text; it is complete when measured.
        if (item == 8)
            return statusIcon(hasExposure(exposure));
        // Every other item is complete when its preview is not empty; item 6's HTML table is never
        // an empty string, so it always counts as complete.
        return statusIcon(!isEmptyValue(itemData(sector, item, 0, PreviewRole)));
    }
    if (role == PreviewRole) {
        // The item numbers here must match the labels and sizes below: pictures for 0, 1, 4, 5 and
        // 7, tab-separated text for 2 and 3, HTML tables for 6 and 8.
        switch (item) {
        case 0: return sector.with_laser;
        case 1: return identification.searchresult;
        case 2: return spectrumText(exposure.rawSpectrum);
        case 3: return spectrumText(exposure.processedSpectrum);
        case 4: return sector.raw_spectrum;
        case 5: return sector.ccd_raw;
        case 6: return identificationTable(identification);
        case 7: return identification.searchresultTable;
        case 8: return exposureTable(exposure);
        default: return {};
        }
    }
    if (role != Qt::DisplayRole)
        return {};
    if (column == 0) {
        switch (item) {
        case 0: return tr("Foto der Probe (mit Laser)");
        case 1: return tr("Spektrum (Graph)");
        case 2: return tr("Spektrum (Rohdaten)");
        case 3: return tr("Spektrum (Prozessierte Daten)");
        case 4: return tr("Spektrum (Graph Rohdaten)");
        case 5: return tr("Spektrum (CCD-Rohbild)");
        case 6: return tr("Bibliotheks-Suchergebnis");
        case 7: return tr("Bibliotheks-Suchergebnis (Tabelle)");
        case 8: return tr("Spektrum Aufnahmedaten");
        default: return {};
        }
    }
    if (column != 1)
        return {};
    // Column 1 gives picture sizes and spectrum point counts; items 6 and 8 leave it empty.
    switch (item) {
    case 0: return sizeText(sector.with_laser);
    case 1: return sizeText(identification.searchresult);
    case 2: return pointCount(exposure.rawSpectrum);
    case 3: return pointCount(exposure.processedSpectrum);
    case 4: return sizeText(sector.raw_spectrum);
    case 5: return sizeText(sector.ccd_raw);
    case 7: return sizeText(identification.searchresultTable);
    default: return {};
    }
}

QString SaveDataModel::metadataTable() const
{
    const SaveDataMetadata &metadata = m_data.metadata();
    // Dates follow the system locale in its short format.
    const QLocale locale = QLocale::system();
    QVector<QPair<QString, QString>> rows{
        {tr("Sammlung"), metadata.collection_name},
        {tr("Sammlungs-Nummer"), metadata.collection_id},
        {tr("Besitzer"), metadata.owner},
        {tr("Fundort"), metadata.location},
    };
    // With nodate set, no found-date row appears at all; a year-only date shows just the year.
    if (!metadata.nodate) {
        if (metadata.found_date_year_only)
            rows.append({tr("Fundjahr"), QString::number(metadata.found_date.year())});
        else
            rows.append({tr("Funddatum"), locale.toString(metadata.found_date, QLocale::ShortFormat)});
    }
    const QString createdAs = metadata.created_as_version < 1 ? tr("8 oder früher")
                                                              : QString::number(metadata.created_as_version);
    rows.append({tr("ID-Nummer"), metadata.unique_ident});
    rows.append({tr("Daten aufgenommen"), locale.toString(metadata.created_date, QLocale::ShortFormat)});
    rows.append({tr("Daten bearbeitet"), locale.toString(metadata.saved_date, QLocale::ShortFormat)});
    // Version 10 created as 9 reads "10 (erstellt: 9)"; a creation version below 1 shows the fixed
    // label instead of the number.
    rows.append({tr("Daten-Version"), tr("%1 (erstellt: %2)").arg(metadata.save_data_version).arg(createdAs)});
    return htmlTable(rows);
}

void SaveDataModel::addSector(const QSet<int> &keptRows)
{
    // When a current point exists, is still empty and is not kept, it is reused: nothing is
    // removed or appended.
    const int current = m_data.currentSectorIndex();
    if (!m_data.sectors().isEmpty() && current >= 0 && current < m_data.sectors().size()
        && m_data.sectors().at(current).isEmpty() && !keptRows.contains(current))
        return;
    // The empty points go one by one, so that the others keep their indexes.
    for (int row = m_data.sectors().size() - 1; row >= 0; --row) {
        // Walking from the last row down means each removal shifts only rows already checked, so
        // keptRows, given in the original numbering, still matches every row visited.
        if (m_data.sectors().at(row).isEmpty() && !keptRows.contains(row)) {
            beginRemoveRows(QModelIndex(), row, row);
            m_data.removeSector(row);
            endRemoveRows();
        }
    }
    // The new point always goes after the remaining rows, at the index equal to their count.
    const int added = m_data.sectors().size();
    beginInsertRows(QModelIndex(), added, added);
    m_data.appendSector();
    endInsertRows();
}

void SaveDataModel::clear()
{
    // A reset tells views every index is gone; metadataChanged follows because the metadata were
    // replaced too.
    beginResetModel();
    m_data = SaveData();
    endResetModel();
    emit metadataChanged();
}

void SaveDataModel::removeSector(int row)
{
    if (row < 0 || row >= m_data.sectors().size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_data.removeSector(row);
    endRemoveRows();
    // After removal, the row now at the current index is refreshed so that its bold font reflects
    // the current point.
    const int current = m_data.currentSectorIndex();
    if (current >= 0) {
        const QModelIndex changed = index(current, 0);
        emit dataChanged(changed, changed);
    }
}

void SaveDataModel::setCurrentSectorIndex(int row)
{
    const int old = m_data.currentSectorIndex();
    m_data.setCurrentSectorIndex(row);
    // The index is read back rather than taken from row, and both the new and old rows are
    // refreshed so the bold font moves; the old row is refreshed only while it still exists.
    const int current = m_data.currentSectorIndex();
    if (current >= 0)
        emit dataChanged(index(current, 0), index(current, 1));
    if (old >= 0 && old < m_data.sectors().size())
        emit dataChanged(index(old, 0), index(old, 1));
}

void SaveDataModel::updateCurrentSector(const SaveDataSector &sector)
{
    m_data.updateCurrentSector(sector);
    const int current = m_data.currentSectorIndex();
    // Without a current point in range, nothing is signalled.
    if (current < 0 || current >= m_data.sectors().size())
        return;
    const QModelIndex point = index(current, 0);
    // All nine items in both columns of the point are marked changed, since any picture, spectrum
    // or table may differ.
    emit dataChanged(index(0, 0, point), index(itemsPerSector - 1, 1, point));
}

void SaveDataModel::updateSector(int row, const SaveDataSector &sector)
{
    if (row < 0 || row >= m_data.sectors().size())
        return;
    m_data.updateSector(row, sector);
    const QModelIndex point = index(row, 0);
    emit dataChanged(index(0, 0, point), index(itemsPerSector - 1, 1, point));
}

void SaveDataModel::setMetadata(const SaveDataMetadata &metadata)
{
    m_data.setMetadata(metadata);
    emit metadataChanged();
}

void SaveDataModel::backupUnsaved()
{
    m_data.backupUnsaved();
}

bool SaveDataModel::store(const QString &parentDirectory, int sectorIndex, StoreNotice *notice)
{
    // A negative sectorIndex selects every point; any other value is passed as an unsigned index.
    if (!m_data.store(parentDirectory, sectorIndex < 0 ? SaveData::allSectors : unsigned(sectorIndex), notice))
        return false;
    emit metadataChanged();
    return true;
}

bool SaveDataModel::storeToFolder(const QString &parentFolder, const QString &name, int sectorIndex,
                                  StoreNotice *notice)
{
    if (!m_data.storeToFolder(parentFolder, name, sectorIndex < 0 ? SaveData::allSectors : unsigned(sectorIndex),
                              notice))
        return false;
    emit metadataChanged();
    return true;
}

// Changes made through this reference emit no model signals; views learn of them only through the
// methods above.
SaveData &SaveDataModel::saveData()
{
    return m_data;
}

bool SaveDataModel::load(const QString &directory)
{
    const WaitCursor waitCursor;
    // Loading into a separate SaveData keeps the model showing the old measurement until reading
    // ends; the reset happens whether or not it succeeded.
    SaveData loaded;
    const bool ok = loaded.load(directory, SaveData::PartMetadata | SaveData::PartPictures | SaveData::PartData);
    beginResetModel();
    m_data = ok ? loaded : SaveData();
    endResetModel();
    emit metadataChanged();
    return ok;
}
