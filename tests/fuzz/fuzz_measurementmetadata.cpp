// The "metadata.json" of measurement folders of every version.
#include "fuzztarget.h"
#include "measurementfixtures.h"
#include "savedata.h"

#include <QDir>
#include <QFile>

namespace {

// Exactly two location subfolders are made, which sets the bound of two sectors checked after each
// successful load.
QString measurementFolder()
{
    const QString folder = fuzzScratchFolder() + QStringLiteral("/M");
    QDir().mkpath(folder + QStringLiteral("/Location1"));
    QDir().mkpath(folder + QStringLiteral("/Location2"));
    return folder;
}

} // namespace

QVector<QByteArray> fuzzSeeds()
{
    // The first seed is the metadata that storeToFolder writes for measurement(2, 3), so mutations
    // start from a file the program itself produced.
    SaveData stored = measurement(2, 3);
    if (!stored.storeToFolder(fuzzScratchFolder(), QStringLiteral("seed"), SaveData::allSectors))
        qFatal("cannot store the seed measurement");
    QFile file(fuzzScratchFolder() + QStringLiteral("/seed/metadata.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the seed metadata");
    // The hand-written seeds also name more sectors than there are location folders, and repeat
    // the sectors key.
    return {file.readAll(),
            "{\"owner\": \"Ana\", \"owner_ident_label\": \"AB\", \"owner_ident_no\": \"7\", "
            "\"saved_date\": \"2019-03-01T10:00:00\", \"sectors\": [{\"exposure_objective\": \"10x\"}]}",
            "{\"save_data_version\": 11, \"sectors\": [{}, {}, {}, {}]}",
            // Repeated keys holding containers, which Qt's parser leaks.
            "{\"s\":[{}],\"s\":[{}]}",
            "{\"save_data_version\": 11, \"sectors\": [{}], \"sectors\": [{}, {}]}"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Static, so the folder is built once and each run only replaces its metadata.json.
    static const QString folder = measurementFolder();
    writeFuzzInput(folder + QStringLiteral("/metadata.json"), QByteArray(reinterpret_cast<const char *>(data), int(size)));
    SaveData loaded;
    // Only a load that succeeds is checked; rejecting the file is an acceptable outcome.
    if (loaded.load(folder, SaveData::PartMetadata | SaveData::PartPictures | SaveData::PartData))
        fuzzRequire(loaded.sectors().size() <= 2, "no more locations than location folders");
    return 0;
}
