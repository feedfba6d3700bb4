#pragma once

#include <QString>

// The user's choices for a report; empty paths mean the built-in ones.
struct ReportOptions
{
    QString logoPath;
    QString templatePath;
};
