#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "services/locale/L.h"

// What the download flow needs of its view; every hook has a harmless default.
struct DownloadFlowHooks {
    // Still mounted with the same active profile (the view's page guard).
    std::function<bool()> shown = [] { return true; };
    // A key's text with its "{name}" parameters filled; an unknown key comes back unchanged.
    std::function<QString(const QString& key, const L::Params& params)> text =
        [](const QString& key, const L::Params& params) { return L::ofRuntimeKey(L::fallbackCode, key, params); };
    // Replaces the short message at the bottom of the window (text already looked up).
    std::function<void(const QString& text)> toast = [](const QString&) {};
    // The legal notice; true when closed with its main button. With acceptance required it
    // offers cancel and accept and cannot be dismissed.
    std::function<QCoro::Task<bool>(bool requireAccept)> showDisclaimer;
    // The collection question: none for cancel, false for "download only", true for
    // "download + playlist". Cannot be dismissed.
    std::function<QCoro::Task<std::optional<bool>>(QString name, QString kind)> askPlaylist;
    // The daily-limit (false) or collections-are-premium (true) dialog; true when Go Premium
    // was pressed.
    std::function<QCoro::Task<bool>(bool collections)> showLimitDialog;
    std::function<QString()> clipboardText = [] { return QString(); };
    std::function<void(const QString& text)> setClipboard = [](const QString&) {};
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // The pause between retries of a stream's range; empty: a timer.
    std::function<QCoro::Task<>(int ms)> retryPause;
    // Takes the keyboard focus away from the link field.
    std::function<void()> dropFocus = [] {};
};
