#pragma once

#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QString>

// Format version of the measurement folders written now.
constexpr int currentSaveDataVersion = 11;

// The specimen's data; the field names are the keys of "metadata.json".
struct SaveDataMetadata
{
    QString owner;
    QString collection_name;
    QString collection_id; // the sample number within its collection
    QString unique_ident;  // a UUID without braces, made by SaveData's constructor
    QString location;      // where the specimen was found
    QString mineral_comment;
    int save_data_version = currentSaveDataVersion; // version of the folder read, or the current one
    QDate found_date;
    bool found_date_year_only = false;
    bool nodate = false;
    QDateTime saved_date;
    int created_as_version = currentSaveDataVersion;
    QDateTime created_date;
    QImage overview;
    int rating = -1; // -1: not rated
};
