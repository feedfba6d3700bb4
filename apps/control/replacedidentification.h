#pragma once

#include <QString>

// What the analysis window says when a final exposure arrives: a choice by
// hand that no point stores and that the window no longer shows, else an
// identification that its point stored and that went with the exposure it
// belonged to; empty when the window now shows that same result.
QString replacedIdentificationNotice(const QString &unstoredChoice, const QString &storedIdentification,
                                     const QString &nowShown);
