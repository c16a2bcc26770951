#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <gtest/gtest.h>
#include <random>

#include "services/common/PartFile.h"
#include "support/KilledWriter.h"
#include "support/TempHome.h"

using tavix::test::TempHomeTest;

namespace {

// Version n of the file: a header with its number and length, a body whose size varies, and a
// digest of both at the end, so a half or mixed file shows.
QByteArray version(int n)
{
    QByteArray body(4096 + (n % 7) * 70000, char('a' + n % 26));
    QByteArray bytes = QByteArray::number(n) + ' ' + QByteArray::number(body.size()) + '\n' + body;
    return bytes + QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

// The version a complete file holds, or -1.
int versionIn(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    const int n = bytes.left(bytes.indexOf(' ')).toInt();
    return bytes == version(n) ? n : -1;
}

using Writer = void (*)(const QString& target, int n);

void writeThroughPart(const QString& target, int n)
{
    const QString part = PartFile::partOf(target);
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(version(n)) < 0)
        _exit(2);
    file.close();
    PartFile::commit(part, target, true);
}

void writeThroughSaveFile(const QString& target, int n)
{
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(version(n)) < 0 || !file.commit())
        _exit(2);
}

} // namespace

class FileCrashTest : public TempHomeTest, public ::testing::WithParamInterface<Writer> {};

// A writer replacing one file over and over is killed at random moments, twenty times: the
// file is always there, whole, and at least as new as the last write reported done.
TEST_P(FileCrashTest, KilledWriterLeavesTheOldFileOrTheNewOne)
{
    const QString target = homeFile(QStringLiteral("song.m4a"));
    GetParam()(target, 0);
    std::mt19937 random(1215);
    int next = 1;
    for (int round = 0; round < 20; ++round) {
        const int acks = std::uniform_int_distribution<int>(0, 15)(random);
        const int micros = std::uniform_int_distribution<int>(0, 4000)(random);
        const int last = tavix::test::runKilledWriter(next, acks, micros, [&](int n) { GetParam()(target, n); });
        ASSERT_GE(last, -1) << "round " << round;
        const int held = versionIn(target);
        ASSERT_GE(held, std::max(last, next - 1)) << "round " << round << " after write " << last;
        ASSERT_LE(held, std::max(last, next - 1) + 1) << "round " << round;
        next = held + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, FileCrashTest, ::testing::Values(&writeThroughPart, &writeThroughSaveFile),
    [](const auto& testInfo) { return testInfo.index == 0 ? std::string("PartFile") : std::string("SaveFile"); });
