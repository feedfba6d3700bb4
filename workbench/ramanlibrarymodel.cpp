/*
 * Serves the reference library entries, their scores and their picture counts to a table view.
 * Until setLibraryData delivers entries, the model shows 100 placeholder rows reading "Wird
 * geladen ..."; after that there is one row per entry. Scores arrive separately in library order,
 * and only column 0 is announced as changed. Picture counts come from PictureCounts, whose change
 * signal refreshes only the picture column.
 */
#include "ramanlibrarymodel.h"

#include "logcategories.h"

#include <QColor>

#include <cmath>

namespace {

constexpr int columns = 7;
constexpr int placeholderRows = 100;

// Sets the score cell's background by band; 8.5 falls in the 8 to 9 band, and below 5, including
// -1, there is no colour.
QVariant scoreColour(double score)
{
    if (score >= 9.0)
        return QColor(98, 239, 96);
    if (score >= 8.0)
        return QColor(139, 244, 139);
    if (score >= 7.0)
        return QColor(206, 244, 121);
    if (score >= 6.0)
        return QColor(236, 243, 164);
    if (score >= 5.0)
        return QColor(240, 215, 184);
    return QVariant();
}

} // namespace

RamanLibraryModel::RamanLibraryModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    connect(&pictureCounts, &PictureCounts::changed, this, &RamanLibraryModel::picturesChanged);
}

RamanLibraryModel::~RamanLibraryModel() = default;

int RamanLibraryModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return hasData ? entries.size() : placeholderRows;
}

int RamanLibraryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns;
}

QVariant RamanLibraryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.parent().isValid())
        return QVariant();
    if (!hasData) {
        if (role == Qt::DisplayRole && index.column() == 1)
            return tr("Wird geladen ...");
        return QVariant();
    }
    const int row = index.row();
    if (row >= entries.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return displayValue(row, index.column());
    // Column 0 gives the score as a number, so 10.00 and 9.50 compare as numbers rather than as
    // text; rows without a score give their text "--".
    case SortRole:
        if (index.column() == 0 && hasScore(row))
            return scores[row];
        return displayValue(row, index.column());
    case ChemistryRole:
        return QVariant::fromValue(entries[row].chemistry);
    case Qt::BackgroundRole:
        // Colours are given only when there is exactly one score per entry.
        if (index.column() == 0 && scores.size() == entries.size())
            return scoreColour(scores[row]);
        return QVariant();
    default:
        return QVariant();
    }
}

bool RamanLibraryModel::hasScore(int row) const
{
    return row < scores.size() && scores[row] != -1.0;
}

QVariant RamanLibraryModel::displayValue(int row, int column) const
{
    const rruff_infos &entry = entries[row];
    switch (column) {
    case 0: {
        if (!hasScore(row))
            return QStringLiteral("--");
        const double score = scores[row];
        // An odd score is logged but still shown; the bound lets values just above 10 pass without
        // a warning.
        if (!std::isfinite(score) || score < 0 || score > 10.00001)
            qCWarning(lcDataAlgorithms) << "strange result value:" << score;
        return QString::number(score, 'f', 2);
    }
    case 1:
        return entry.name;
    case 2:
        return entry.chemistry.formula();
    case 3:
        return entry.identNumber;
    case 4:
        return entry.rruffId;
    case PictureColumn:
        // This may list the picture folders again; pictureCounts is mutable because data() is
        // const.
        return pictureCounts.count(entry.name);
    case 6:
        return entry.database;
    default:
        return QVariant();
    }
}

QVariant RamanLibraryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Every header is left-aligned, in either orientation.
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft);
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QVariant();
    switch (section) {
    case 0:
        return tr("Erg");
    case 1:
        return tr("Mineral");
    case 2:
        return tr("Formel");
    case 3:
        return tr("Ident Nr.");
    case 4:
        return tr("RRUFFID");
    case 5:
        return tr("Bilder");
    case 6:
        return tr("Datenbank");
    default:
        return QVariant();
    }
}

void RamanLibraryModel::setLibraryData(QVector<rruff_infos> newEntries)
{
    beginResetModel();
    hasData = true;
    // Old scores are dropped inside the reset, since they follow the old library's order.
    scores.clear();
    entries = std::move(newEntries);
    endResetModel();
}

void RamanLibraryModel::setResultScores(QVector<double> newScores)
{
    // While placeholders are shown, their 100 rows are announced; dataChanged without roles covers
    // the display, sort and background values.
    scores = std::move(newScores);
    // An empty model has no cell to announce.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

void RamanLibraryModel::picturesChanged()
{
    // Only the picture column is announced, and only once entries exist.
    if (hasData && !entries.isEmpty())
        emit dataChanged(index(0, PictureColumn), index(entries.size() - 1, PictureColumn));
}
