// Loads the hardware description at the path given; prints "valid" or
// "invalid". Run by the tests for files that could block a reader.
#include "hardwaredescription.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    std::puts(HardwareDescription(QString::fromLocal8Bit(argv[1])).isValid() ? "valid" : "invalid");
    return 0;
}
