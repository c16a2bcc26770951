#pragma once

#include <QString>

// The class of a download link as the quota counts it.
enum class DownloadKind { track, collection };

// "track" or "collection", as the quota call sends it.
QString downloadKindName(DownloadKind kind);
// "DownloadKind.track" or "DownloadKind.collection".
QString downloadKindText(DownloadKind kind);

DownloadKind classifyDownloadUrl(const QString& link);
