/*
 * Compares the points of a measurement folder on disk with those a store of data would write. The
 * folder's "metadata.json" and store manifest become one list of points, and data's non-empty
 * sectors become another. Each point on disk is then paired with the first unpaired stored point
 * of the same content, one to one. The points left unpaired on either side make up the
 * PointDifference.
 */
#include "pointdifference.h"

#include "foldermanifest.h"
#include "regularfile.h"
#include "savedata.h"
#include "sectorjson.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

struct Point
{
    PointOfVersion point;
    quint64 revision = 0; // 0 where unknown
    QJsonObject json;     // its entry in "metadata.json"
    bool matched = false;
};

// If "metadata.json" is missing or unreadable, there are no points on disk, so every stored point
// counts as only stored. Numbers follow array order, so index 0 is Location1.
QVector<Point> pointsOnDisk(const QString &folder)
{
    QByteArray content;
    if (!readBoundedRegularFile(folder + QStringLiteral("/metadata.json"), maxTextFileBytes, &content))
        return {};
    const QJsonArray sectors = QJsonDocument::fromJson(content).object().value(QStringLiteral("sectors")).toArray();
    const std::optional<StoredFolder> stored = readStoreManifest(folder);
    QVector<Point> points;
    for (int index = 0; index < sectors.size(); ++index) {
        Point point;
        point.point.number = index + 1;
        readSectorJson(sectors.at(index).toObject(), point.point.record);
        // The sector goes through readSectorJson() and back through sectorToJson(), so it compares
        // in the same form as a stored point.
        point.json = sectorToJson(point.point.record);
        // A revision is taken only when the manifest exists and locationAsStored() holds for this
        // location; otherwise it stays 0 and the JSON decides.
        if (stored && locationAsStored(folder, *stored, point.point.number))
            point.revision = stored->locations.key(point.point.number);
        points.append(point);
    }
    return points;
}

QVector<Point> pointsStored(const SaveData &data)
{
    QVector<Point> points;
    for (int index = 0; index < data.sectors().size(); ++index) {
        const SaveDataSector &sector = data.sectors().at(index);
        if (sector.isEmpty())
            continue;
        Point point;
        // Numbers count only non-empty sectors, the way a store numbers them: sectors [A, empty,
        // B] give B the number 2.
        point.point = {points.size() + 1, sector};
        point.revision = data.sectorRevision(index);
        point.json = sectorToJson(sector);
        points.append(point);
    }
    return points;
}

bool sameContent(const Point &onDisk, const Point &stored)
{
    // When the disk point has a revision, only revisions are compared and the JSON is ignored.
    return onDisk.revision != 0 ? onDisk.revision == stored.revision : onDisk.json == stored.json;
}

} // namespace

PointDifference pointDifference(const QString &folder, const SaveData &data)
{
    QVector<Point> onDisk = pointsOnDisk(folder);
    QVector<Point> stored = pointsStored(data);
    // Pairing is first-fit and each point is paired at most once. Two equal points on disk
    // therefore take two equal stored points, in order.
    for (Point &disk : onDisk) {
        for (Point &candidate : stored) {
            if (!candidate.matched && sameContent(disk, candidate)) {
                candidate.matched = disk.matched = true;
                break;
            }
        }
    }
    PointDifference difference;
    difference.pointsOnDisk = onDisk.size();
    difference.pointsStored = stored.size();
    for (const Point &point : qAsConst(onDisk)) {
        if (!point.matched)
            difference.onlyOnDisk.append(point.point);
    }
    for (const Point &point : qAsConst(stored)) {
        if (!point.matched)
            difference.onlyStored.append(point.point);
    }
    return difference;
}
