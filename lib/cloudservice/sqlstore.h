#ifndef SQLSTORE_H
#define SQLSTORE_H

#include "cloudstore.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <memory>
#include <vector>

// The cloud's records in SQLite (a file) or PostgreSQL (a postgresql:// address), one schema
// for both. The store creates the schema and brings an older one up to date when it opens.
class SqlStore : public CloudStore
{
public:
    static constexpr int SchemaVersion = 3;

    // location: a file name for SQLite, or postgresql://USER[:PASSWORD]@HOST[:PORT]/DATABASE.
    // A SQLite file's folder must exist unless createFolder says to make it (owner only).
    static std::unique_ptr<SqlStore> open(const QString& location, QString* error, bool createFolder = false);
    ~SqlStore() override;

    // Whether there is no database at location yet: no SQLite file, or a PostgreSQL database
    // without this program's schema. False when that cannot be told (open() will say why).
    static bool isNew(const QString& location);

    // Only the first `version` steps of the schema; for testing the later steps on real data.
    static bool createSchemaUpTo(const QString& location, int version, QString* error);

    int schemaVersion() const;

    int addDeviceModel(int code, const QString& name) override;
    QJsonObject deviceModelByCode(qint64 code) const override;
    int addDevice(const QJsonObject& record) override;
    bool updateDevice(int id, const QJsonObject& record) override;
    QJsonObject device(int id) const override;
    QJsonObject deviceByCode(const QString& code) const override;
    QList<QJsonObject> devices() const override;
    void touchDevice(int id, const QDateTime& when) override;
    QDateTime lastSeen(int id) const override;
    int addWorkRecord(const QJsonObject& record, QJsonObject& stored) override;
    QList<QJsonObject> workRecords(const WorkRecordFilter& filter) const override;
    QString lastError() const override { return error; }
    bool ready() override;
    bool troubled() const override { return trouble; }
    bool beginBatch() override;
    bool commitBatch() override;
    int heldRecords() const override { return int(held.size()); }
    QJsonObject heldRecord(int n) const override;

private:
    explicit SqlStore(const QString& connectionName);
    static bool isPostgresAddress(const QString& location);
    bool connect(const QString& location, bool createFolder);
    bool prepareFile(bool createFolder);
    bool configure();
    bool reconnect();
    bool migrate(int upTo);
    bool run(QSqlQuery& query) const;
    bool execute(const char* statement);
    QSqlQuery statement(const QString& sql) const;
    QJsonObject remember(const QJsonObject& device) const;
    void forget() const;
    int storedRecordId(const QString& key) const;
    int insertWorkRecord(const QJsonObject& record, QJsonObject& stored);
    int holdWorkRecord(const QJsonObject& record, QJsonObject& stored);
    bool writeHeld() const;
    bool resolveHeld(int from, const QHash<QString, int>& inserted) const;
    int insertReturningId(QSqlQuery& query);
    QList<QJsonObject> recordsWhere(const char* table, const QString& condition, const QVariantList& values) const;

    QString connection;
    QSqlDatabase db;
    bool postgres = false;
    QString file; // SQLite's, absolute
    static constexpr qint64 TouchIntervalMs = 60000;
    QHash<int, qint64> lastWritten; // device id: when its last_seen was last written
    mutable QString error;
    mutable bool trouble = false;
    bool inBatch = false;
    // A work record checked in this batch and written at its commit, with the others.
    struct HeldRecord
    {
        qint64 device;
        qint64 endedAt;
        QString key;
        QJsonObject kept;   // without its id
        QJsonObject stored; // once written
    };
    mutable std::vector<HeldRecord> held;         // this batch's
    mutable size_t written = 0;                   // how many of held are in the database
    mutable QHash<int, QJsonObject> deviceCache;  // devices as read or written, by id
    mutable QHash<QString, int> deviceIds;        // their ids by code
    mutable QHash<QString, QSqlQuery> statements; // prepared once per connection, by their text
};

#endif // SQLSTORE_H
