// ktrv8-cloud: the cutter cloud as a small self-hosted fleet service, and the stand-in that
// tests and demos start.
#include "localcloudservice.h"
#include "sqlstore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>

namespace {

// The device models named with --model.
bool addModels(LocalCloudService& service, const QCommandLineParser& parser, QTextStream& err)
{
    for (const QString& codeText : parser.values(QStringLiteral("model"))) {
        bool ok = false;
        const int code = codeText.toInt(&ok);
        if (!ok) {
            err << "ktrv8-cloud: --model wants a numeric model number, got " << codeText << "\n";
            return false;
        }
        service.addDeviceModel(code);
    }
    return true;
}

// Client text in the log, quoted and with control characters escaped, so that it can neither
// forge a line nor drive a terminal.
QString quotedForLog(const QString& text)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c < QLatin1Char(' ') || c == QChar(0x7f) || c == QLatin1Char('"') || c == QLatin1Char('\\'))
            quoted += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            quoted += c;
    }
    return quoted + QLatin1Char('"');
}

QByteArray generatedToken()
{
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Where the records live: --memory, --db, or a file in the user's data folder.
bool openStorage(LocalCloudService& service, const QCommandLineParser& parser, QString& described, QTextStream& err)
{
    if (parser.isSet(QStringLiteral("memory"))) {
        if (parser.isSet(QStringLiteral("db"))) {
            err << "ktrv8-cloud: --memory and --db exclude each other\n";
            return false;
        }
        described = QStringLiteral("memory");
        return true;
    }
    QString location = parser.value(QStringLiteral("db"));
    if (location.isEmpty())
        location = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                       .filePath(QStringLiteral("fleet.sqlite"));
    const bool postgresLocation = location.contains(QLatin1String("://"));
    const bool init = parser.isSet(QStringLiteral("init"));
    // A database that is not there is a first start only when the user says so: otherwise it
    // is a wrong path, a removed state folder or another server, and a new empty one would
    // hide every record kept so far.
    if (!init && SqlStore::isNew(location)) {
        err << "ktrv8-cloud: the database "
            << (postgresLocation ? QUrl(location).toString(QUrl::RemovePassword) : location)
            << " does not exist; give --init to create it (on the first start only)\n";
        return false;
    }
    if (!postgresLocation && !QFileInfo::exists(location))
        err << "ktrv8-cloud: creating a new database " << location << "\n";
    QString error;
    if (!service.useDatabase(location, &error, init)) {
        err << "ktrv8-cloud: cannot open the database " << location << ": " << error << "\n";
        return false;
    }
    described = postgresLocation ? QUrl(location).toString(QUrl::RemovePassword) : QDir::toNativeSeparators(location);
    return true;
}

void addOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("The cutter cloud for a shop's own machines. One port serves the HTTP resources device,\n"
                       "device_model and device_work_records, the device channel <ws base><code>/Device/, and the\n"
                       "fleet page at / (devices, their running task live, work records with totals and CSV).\n"
                       "Every request needs \"Authorization: Bearer TOKEN\"; the page asks for the token once.\n"
                       "Records are kept in SQLite (a file) or PostgreSQL; --memory keeps them until the end."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port, the default)."),
                      QStringLiteral("port"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("listen"),
                      QStringLiteral("Address to listen on (default 127.0.0.1; 0.0.0.0 for every network)."),
                      QStringLiteral("address"), QStringLiteral("127.0.0.1")});
    parser.addOption({QStringLiteral("db"),
                      QStringLiteral("SQLite file, or postgresql://USER[:PASSWORD]@HOST[:PORT]/DATABASE (default: "
                                     "fleet.sqlite in the user's data folder)."),
                      QStringLiteral("file|url")});
    parser.addOption(
        {QStringLiteral("init"),
         QStringLiteral("Create the database (and its folder) if it does not exist: the first start only.")});
    parser.addOption(
        {QStringLiteral("memory"), QStringLiteral("Keep the records in memory only (for tests and demos).")});
    parser.addOption({QStringLiteral("token"),
                      QStringLiteral("Access token clients must send (default: a new random one, printed at start)."),
                      QStringLiteral("token")});
    parser.addOption({QStringLiteral("model"), QStringLiteral("A device model number the cloud knows (repeatable)."),
                      QStringLiteral("number")});
}

// One line per answered request and per channel event, client text quoted.
void printActivity(LocalCloudService& service, QTextStream& out)
{
    QObject::connect(&service, &LocalCloudService::requestAnswered,
                     [&out](const QByteArray& verb, const QString& path, int status) {
                         out << status << ' ' << verb << ' ' << quotedForLog(path) << "\n";
                         out.flush();
                     });
    QObject::connect(&service, &LocalCloudService::deviceChannelOpened, [&out](const QString& code) {
        out << "channel opened " << quotedForLog(code) << "\n";
        out.flush();
    });
    QObject::connect(&service, &LocalCloudService::deviceTextReceived,
                     [&out](const QString& code, const QString& text) {
                         out << "channel " << quotedForLog(code) << ' ' << quotedForLog(text.left(200)) << "\n";
                         out.flush();
                     });
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ktrv8-cloud"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    addOptions(parser);
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(QStringLiteral("port")).toUInt(&portOk);
    if (!portOk || port > 65535) {
        err << "ktrv8-cloud: invalid port " << parser.value(QStringLiteral("port")) << "\n";
        return 2;
    }
    const QHostAddress address(parser.value(QStringLiteral("listen")));
    if (address.isNull()) {
        err << "ktrv8-cloud: --listen wants an IP address, got " << parser.value(QStringLiteral("listen")) << "\n";
        return 2;
    }
    const QByteArray token =
        parser.isSet(QStringLiteral("token")) ? parser.value(QStringLiteral("token")).toUtf8() : generatedToken();
    if (token.isEmpty() || token.contains('/') || token.contains(' ')) {
        err << "ktrv8-cloud: --token must not be empty nor contain \"/\" or spaces\n";
        return 2;
    }
    LocalCloudService service;
    service.setToken(token);
    QString storage;
    if (!openStorage(service, parser, storage, err))
        return 1;
    if (!addModels(service, parser, err))
        return 2;
    if (!service.listen(address, quint16(port))) {
        err << "ktrv8-cloud: cannot listen on " << address.toString() << ':' << port << "\n";
        return 1;
    }
    service.setRecording(false); // a long-running service keeps nothing per request
    printActivity(service, out);
    // The port comes first: scripts and tests read it from the first line.
    out << "port " << service.port() << "\n"
        << "http " << service.httpBase().toString() << "\n"
        << "ws " << service.wsBase() << "\n"
        << "token " << token << "\n"
        << "storage " << storage << "\n"
        << "page " << service.httpBase().toString() << "#token=" << token << "\n";
    out.flush();
    return app.exec();
}
