// Saves the built-in hardware description to the path given; prints "saved"
// or "failed". Run by the tests under a file-size limit.
#include "hardwaredescription.h"
#include "sharedresources.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    initSharedResources();
    QFile resource(QStringLiteral(":/hardware-default-config.json"));
    HardwareDescription description;
    if (argc != 2 || !resource.open(QIODevice::ReadOnly) || !description.fromJson(resource.readAll()))
        return 2;
    std::puts(description.saveToFile(QString::fromLocal8Bit(argv[1])) ? "saved" : "failed");
    return 0;
}
