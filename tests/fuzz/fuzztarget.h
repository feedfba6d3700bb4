#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstddef>
#include <cstdint>

// Each fuzz target defines these two: the inputs the mutations start from,
// and the test of one input, which must return whatever the input holds.
QVector<QByteArray> fuzzSeeds();
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

// A private folder for the target's files, created on first use.
QString fuzzScratchFolder();
// Writes input to path, replacing what was there.
void writeFuzzInput(const QString &path, const QByteArray &input);

// Stops the run, naming what failed, when a reader breaks its promise.
void fuzzRequire(bool condition, const char *what);
