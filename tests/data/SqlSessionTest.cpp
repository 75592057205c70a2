// The one SQL helper: a failure says what kind it is, from the driver's code
// and not its words, and a transaction is all or nothing.
#include "shared/data/SqlSession.h"
#include "shared/data/Data.h"

#include "TempFolder.h"
#include "TestDatabase.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class SqlSessionTest : public ::testing::Test {
  protected:
    // The database must exist before the TDM is built, as a TDM does not create one; hence the
    // pointer filled here. Declared after dir, it is destroyed before the folder.
    void SetUp() override {
        ConsoleMode = false;
        CreateTestDatabase(dir.root());
        dm = std::make_unique<TDM>(dir.root());
        ASSERT_TRUE(dm->myDatabase.Connected());
    }
    // Each call makes a new session on the same named connection. An open transaction belongs to
    // the connection, so statements run through other sessions inside InTransaction still take
    // part in it.
    TSqlSession sql() const { return TSqlSession(dm->myDatabase.ConnectionName()); }
    // The kind of the failure of `statement`; fails the test when it runs.
    ESqlError::Kind kindOf(const QString& statement) const {
        try {
            sql().Run(statement);
        } catch (const ESqlError& e) {
            return e.kind();
        }
        // ADD_FAILURE records the failure and goes on, so a value must still be returned; the
        // ASSERT macros do not work in a function that returns one.
        ADD_FAILURE() << statement.toStdString() << " did not fail";
        return ESqlError::Kind::Other;
    }
    TempFolder dir;
    std::unique_ptr<TDM> dm;
};

} // namespace

TEST_F(SqlSessionTest, AFailureSaysItsKind) {
    sql().Run("INSERT INTO \"Task\" (\"ID\") VALUES (7)");
    // The same primary key a second time.
    EXPECT_EQ(kindOf("INSERT INTO \"Task\" (\"ID\") VALUES (7)"), ESqlError::Kind::Constraint);
    EXPECT_EQ(kindOf("SELECT nothing FROM nowhere"), ESqlError::Kind::Other);

    // Another program holds the write lock, and this one does not wait.
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
    other.setDatabaseName(QString::fromStdString(dir.path("Data/scandor.db")));
    ASSERT_TRUE(other.open());
    {
        // The inner block ends the query before its connection is closed and removed, since Qt
        // wants no query or copy of a connection left when removeDatabase is called. The
        // assignment of an empty QSqlDatabase below drops the last copy.
        QSqlQuery hold(other);
        ASSERT_TRUE(hold.exec("BEGIN IMMEDIATE"));
        // Without a waiting time the locked database fails at once.
        sql().Execute("PRAGMA busy_timeout = 0");
        EXPECT_EQ(kindOf("INSERT INTO \"Task\" (\"ID\") VALUES (8)"), ESqlError::Kind::Busy);
        ASSERT_TRUE(hold.exec("ROLLBACK"));
    }
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("other");

    dm->DisConnectDB();
    EXPECT_EQ(kindOf("SELECT 1"), ESqlError::Kind::ConnectionLost);
    // Ping hands its error back and does not throw; an empty result means the connection works.
    const auto ping = sql().Ping();
    ASSERT_TRUE(ping.has_value());
    EXPECT_EQ(ping->kind(), ESqlError::Kind::ConnectionLost);
}

TEST_F(SqlSessionTest, ATransactionKeepsAllOrNothing) {
    // Reads over the same connection, which would see its own uncommitted rows too, so a 0 below
    // means they were rolled back.
    const auto tasks = [&] { return sql().Single("SELECT count(*) FROM \"Task\"")->toInt(); };
    EXPECT_FALSE(sql().Ping().has_value());
    // An exception that has nothing to do with SQL must also roll back, and must reach the caller
    // with its type unchanged.
    EXPECT_THROW(sql().InTransaction([&] {
        sql().Run("INSERT INTO \"Task\" (\"Source\") VALUES ('/a')");
        throw std::runtime_error("a later step fails");
    }),
                 std::runtime_error);
    EXPECT_EQ(tasks(), 0);
    // The first insert succeeds and the second breaks the primary key; the count of 0 shows that
    // the first one is undone as well.
    EXPECT_THROW(sql().InTransaction([&] {
        sql().Run("INSERT INTO \"Task\" (\"ID\") VALUES (1)");
        sql().Run("INSERT INTO \"Task\" (\"ID\") VALUES (1)");
    }),
                 ESqlError);
    EXPECT_EQ(tasks(), 0);
    sql().InTransaction([&] {
        sql().Run("INSERT INTO \"Task\" (\"Source\") VALUES ('/a')");
        sql().Run("INSERT INTO \"Task\" (\"Source\") VALUES ('/b')");
    });
    EXPECT_EQ(tasks(), 2);
}
