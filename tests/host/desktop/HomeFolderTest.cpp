#include <QDir>
#include <QStandardPaths>
#include <QStringList>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "HomeFolder.h"

namespace {

// Takes the variables out of this process's environment and puts them back afterwards.
class WithoutVariables {
public:
    explicit WithoutVariables(QList<QByteArray> names) : m_names(std::move(names))
    {
        for (const QByteArray& name : m_names) {
            m_values.append(
                qEnvironmentVariableIsSet(name.constData()) ? std::optional(qgetenv(name.constData())) : std::nullopt);
            qunsetenv(name.constData());
        }
    }
    ~WithoutVariables()
    {
        for (qsizetype i = 0; i < m_names.size(); ++i) {
            if (m_values[i])
                qputenv(m_names[i].constData(), *m_values[i]);
            else
                qunsetenv(m_names[i].constData());
        }
    }

private:
    QList<QByteArray> m_names;
    QList<std::optional<QByteArray>> m_values;
};

} // namespace

// Started without HOME and without XDG variables, the program keeps its data in the home the
// user database names, not at the file-system root.
TEST(HomeFolder, AMissingHomeComesFromTheUserDatabase)
{
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    const QString expected = QDir::cleanPath(QString::fromLocal8Bit(user->pw_dir));
    for (const QByteArray& empty : {QByteArray(), QByteArray("")}) {
        SCOPED_TRACE(empty.isNull() ? "HOME removed" : "HOME empty");
        const WithoutVariables without({"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"});
        if (!empty.isNull())
            qputenv("HOME", empty);
        fillInHomeFromUserDatabase();
        EXPECT_EQ(qEnvironmentVariable("HOME"), QString::fromLocal8Bit(user->pw_dir));
        EXPECT_EQ(QDir::cleanPath(QDir::homePath()), expected);
        EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
            QDir(expected).filePath(QStringLiteral(".local/share")));
    }
}

// A home that is set is the user's choice and stays.
TEST(HomeFolder, ASetHomeStays)
{
    const WithoutVariables without({"HOME"});
    qputenv("HOME", "/tmp/elsewhere");
    fillInHomeFromUserDatabase();
    EXPECT_EQ(qgetenv("HOME"), QByteArray("/tmp/elsewhere"));
}
