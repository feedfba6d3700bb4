#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QString>

// The picture counts of NicePicInfos::count for many minerals, from one
// listing of each picture folder. A folder is listed again when its path or
// modification time differs from the listing's, or when the watcher reports
// a change (which also catches changes within the time stamp's resolution).
class PictureCounts : public QObject
{
    Q_OBJECT

public:
    explicit PictureCounts(QObject *parent = nullptr);

    int count(const QString &mineralName);

signals:
    // A picture folder changed; counts asked for from now on are new.
    void changed();

private:
    struct Listing
    {
        QString path;
        qint64 modified = 0; // nanoseconds since the epoch
        bool valid = false;
        QHash<QString, int> highest; // highest picture number per mineral
    };

    void update(Listing &listing, const QString &path, const QString &extension);
    void folderChanged();

    Listing jpgs;
    Listing jsons;
    QFileSystemWatcher watcher;
};
