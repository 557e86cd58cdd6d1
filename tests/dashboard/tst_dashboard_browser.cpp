// The dashboard as its users meet it, in a real browser: simulated units provisioned by a
// station into PostgreSQL and into SQLite, then the pages checked against the records in the
// browser's DOM — counts, failure kinds, one unit's history, a record arriving while the page is
// open, a hostile value shown as text, a wrong token refused.
#include "provision/station_db.h"
#include "support/headless_browser.h"
#include "support/pg_cluster.h"
#include "support/sim_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kHostile = QStringLiteral("<img src=x onerror=window.__xss=1>");

QString bin(const QString &name) { return qEnvironmentVariable("DTU_BIN_DIR") + QLatin1Char('/') + name; }

// `dtucfg dashboard` on a free loopback port; the port is read from its first line.
class Dashboard {
public:
    bool start(const QString &db, const QStringList &extra = {})
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(bin(QStringLiteral("dtucfg")), QStringList{QStringLiteral("dashboard"), QStringLiteral("--db"), db,
                                                                   QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")} + extra);
        static const QRegularExpression on(QStringLiteral("on http://127\\.0\\.0\\.1:(\\d+)/"));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 15000 && m_process.waitForReadyRead(15000 - int(t.elapsed()))) {
            m_output += QString::fromUtf8(m_process.readAll());
            const auto m = on.match(m_output);
            if (m.hasMatch()) {
                m_port = m.captured(1).toUShort();
                return true;
            }
        }
        m_output += QString::fromUtf8(m_process.readAll());
        return false;
    }
    ~Dashboard()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
    }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }
    QString output() const { return m_output; }

private:
    QProcess m_process;
    QString m_output;
    quint16 m_port = 0;
};
} // namespace

class TestDashboardBrowser : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    PgCluster pg;
    std::vector<std::unique_ptr<SimProcess>> sims;
    QString sqlite;

    bool addUnit(const QStringList &faults = {})
    {
        auto sim = std::make_unique<SimProcess>();
        const QString link = dir.filePath(QStringLiteral("ttyU%1").arg(sims.size()));
        if (!sim->start(QStringList{QStringLiteral("--pty"), QStringLiteral("--link"), link, QStringLiteral("--profile"),
                                    dir.filePath(QStringLiteral("demo_profile.txt")), QStringLiteral("--identity"),
                                    QStringLiteral("auto")} + faults))
            return false;
        sims.push_back(std::move(sim));
        return true;
    }

    // A station run over every simulated unit into `db`; its exit status.
    int provision(const QString &db, const QString &station)
    {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(bin(QStringLiteral("dtucfg")),
                {QStringLiteral("provision"), QStringLiteral("--golden"), QStringLiteral("demo_profile.txt"),
                 QStringLiteral("--ports"), dir.filePath(QStringLiteral("ttyU*")), QStringLiteral("--identity"),
                 QStringLiteral("出厂序列号"), QStringLiteral("--units"), QStringLiteral("units.csv"),
                 QStringLiteral("--db"), db, QStringLiteral("--station"), station});
        p.waitForFinished(60000);
        qInfo().noquote() << QString::fromUtf8(p.readAll());
        return p.exitCode();
    }

    static QList<UnitRecord> records(const QString &db)
    {
        StationDb d;
        QString error;
        if (!d.open(db, error))
            qFatal("%s", qPrintable(error));
        return d.records(QDateTime(), error).value_or(QList<UnitRecord>());
    }

    QString dbFor(const QByteArray &tag) const { return tag == "postgresql" ? pg.url() : sqlite; }

private slots:
    void initTestCase()
    {
        QVERIFY2(!HeadlessBrowser::executable().isEmpty(), "chromium is not installed (bash scripts/setup-deps.sh installs it)");
        if (PgCluster::binDir().isEmpty())
            QSKIP("the PostgreSQL server is not installed (scripts/setup-deps.sh installs it)");
        QVERIFY2(pg.start(), qPrintable(pg.errorText()));
        for (const char *f : {"script.js", "demo_profile.txt", "demo_ext.txt"})
            QVERIFY(QFile::copy(QStringLiteral(DTU_SOURCE_DIR "/examples/") + QLatin1String(f), dir.filePath(QLatin1String(f))));
        // A value that is markup, one that is a formula, then plain ones.
        QFile units(dir.filePath(QStringLiteral("units.csv")));
        QVERIFY(units.open(QIODevice::WriteOnly));
        QString rows = QStringLiteral("数据中心域名,APN密码\n%1,pw-1\n=HYPERLINK(\"x\"),pw-2\n").arg(kHostile);
        for (int i = 3; i <= 10; ++i)
            rows += QStringLiteral("d%1.example.com,pw-%1\n").arg(i);
        units.write(rows.toUtf8());
        units.close();
        QVERIFY(addUnit());
        QVERIFY(addUnit());
        QVERIFY(addUnit({QStringLiteral("--misstore"), QStringLiteral("0004")}));
        sqlite = dir.filePath(QStringLiteral("records.sqlite"));
        QCOMPARE(provision(pg.url(), QStringLiteral("line-pg")), 1);
        QCOMPARE(provision(sqlite, QStringLiteral("line-lite")), 1);
    }

    void floorMatchesTheRecords_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("postgresql") << QStringLiteral("en");
        QTest::newRow("sqlite") << QStringLiteral("zh");
    }
    void floorMatchesTheRecords()
    {
        QFETCH(QString, lang);
        const QString db = dbFor(QTest::currentDataTag());
        Dashboard dash;
        QVERIFY2(dash.start(db), qPrintable(dash.output()));
        HeadlessBrowser b;
        QVERIFY2(b.start(), qPrintable(b.errorText()));
        QVERIFY2(b.open(dash.url(QStringLiteral("/?lang=") + lang)), qPrintable(b.errorText()));
        QVERIFY(b.waitFor(QStringLiteral("document.querySelector('.card:not(.total)')"), 10000) >= 0);
        QMap<QString, QPair<int, int>> expected;   // station → passed, failed
        for (const UnitRecord &r : records(db))
            (r.result == UnitRecord::Passed ? expected[r.station].first : expected[r.station].second)++;
        QCOMPARE(expected.size(), 1);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QString card = QStringLiteral("document.querySelector('.card[data-station=\"%1\"] [data-key=%2]').textContent");
            QCOMPARE(b.eval(card.arg(it.key(), QStringLiteral("passed"))).toString(), QString::number(it->first));
            QCOMPARE(b.eval(card.arg(it.key(), QStringLiteral("failed"))).toString(), QString::number(it->second));
            QCOMPARE(b.eval(card.arg(it.key(), QStringLiteral("yield"))).toString(),
                     QStringLiteral("%1 %").arg(100.0 * it->first / (it->first + it->second), 0, 'f', 1));
        }
        // The failure kinds in the page's language, with their counts; a click leads to the unit.
        QVERIFY(b.open(dash.url(QStringLiteral("/failures?lang=") + lang)));
        QVERIFY(b.waitFor(QStringLiteral("document.querySelector('#kinds tbody tr')"), 10000) >= 0);
        QCOMPARE(b.eval(QStringLiteral("document.querySelector('#kinds tbody tr[data-code=\"read-back-differs\"] td').textContent")).toString(),
                 lang == QLatin1String("en") ? QStringLiteral("Read-back differs") : QStringLiteral("读回不一致"));
        QCOMPARE(b.eval(QStringLiteral("document.querySelector('#kinds tbody tr td.num').textContent")).toString(), QStringLiteral("1"));
        b.eval(QStringLiteral("document.querySelector('#kinds tbody tr a').click()"));
        QVERIFY(b.waitFor(QStringLiteral("location.pathname === '/units' && document.querySelectorAll('#units tbody tr').length === 1"), 10000) >= 0);
        b.eval(QStringLiteral("document.querySelector('#units tbody tr td:nth-child(4) a').click()"));
        QVERIFY(b.waitFor(QStringLiteral("location.pathname === '/unit' && document.querySelector('.attempt')"), 10000) >= 0);
        // Its history: the row that read back wrong, as the record holds it.
        const QJsonArray differs = b.eval(QStringLiteral(
            "[...document.querySelectorAll('.attempt tr.differs td')].slice(0, 3).map(td => td.textContent)")).toArray();
        QCOMPARE(differs.size(), 3);
        QCOMPARE(differs.at(1).toString(), QStringLiteral("60"));
        QCOMPARE(differs.at(2).toString(), QStringLiteral("61"));
    }

    void recordWrittenWhileOpenAppearsWithinThreeSeconds()
    {
        Dashboard dash;
        QVERIFY2(dash.start(pg.url()), qPrintable(dash.output()));
        HeadlessBrowser b;
        QVERIFY2(b.start(), qPrintable(b.errorText()));
        QVERIFY(b.open(dash.url(QStringLiteral("/"))));
        const QString passed = QStringLiteral("document.querySelector('.card.total [data-key=passed]')?.textContent");
        QVERIFY(b.waitFor(passed, 10000) >= 0);
        const int before = b.eval(passed).toString().toInt();
        QVERIFY(addUnit());
        provision(pg.url(), QStringLiteral("line-pg"));
        int now = 0;
        for (const UnitRecord &r : records(pg.url()))
            now += r.result == UnitRecord::Passed;
        QVERIFY(now > before);
        const qint64 took = b.waitFor(QStringLiteral("%1 === '%2'").arg(passed).arg(now), 10000);
        QVERIFY2(took >= 0 && took <= 3000, qPrintable(QStringLiteral("shown after %1 ms").arg(took)));
    }

    void hostileValueShowsAsText()
    {
        Dashboard dash;
        QVERIFY2(dash.start(sqlite), qPrintable(dash.output()));
        HeadlessBrowser b;
        QVERIFY2(b.start(), qPrintable(b.errorText()));
        QVERIFY(b.open(dash.url(QStringLiteral("/units"))));
        QVERIFY(b.waitFor(QStringLiteral("document.querySelector('#units tbody tr')"), 10000) >= 0);
        QVERIFY(b.eval(QStringLiteral("document.querySelector('#units').textContent.includes(%1)")
                           .arg(QString::fromUtf8(QJsonDocument(QJsonArray{kHostile}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)))
                    .toBool());
        QCOMPARE(b.eval(QStringLiteral("document.querySelectorAll('main img').length")).toInt(-1), 0);
        QVERIFY(b.eval(QStringLiteral("window.__xss === undefined")).toBool());
        // A password given to a unit is never shown, on the page or in the export.
        QVERIFY(!b.eval(QStringLiteral("document.body.textContent.includes('pw-')")).toBool());
        QVERIFY(b.eval(QStringLiteral("fetch('/api/units.csv').then(r => r.text()).then(t => t.includes('d3.example.com') && !t.includes('pw-'))")).toBool());
        // A time the page cannot read is said, not a blank page.
        QVERIFY(b.open(dash.url(QStringLiteral("/units?from=garbage&lang=en"))));
        QVERIFY(b.waitFor(QStringLiteral("!document.getElementById('banner').hidden && "
                                         "document.getElementById('banner').textContent.includes('from and to')"), 10000) >= 0);
    }

    void wrongTokenIsRefused()
    {
        const QString token = dir.filePath(QStringLiteral("token"));
        QProcess make;
        make.start(bin(QStringLiteral("dtucfg")), {QStringLiteral("dashboard"), QStringLiteral("--new-token"), token});
        QVERIFY(make.waitForFinished(10000) && make.exitCode() == 0);
        QCOMPARE(QFile(token).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        Dashboard dash;
        QVERIFY2(dash.start(sqlite, {QStringLiteral("--token-file"), token}), qPrintable(dash.output()));
        HeadlessBrowser b;
        QVERIFY2(b.start(), qPrintable(b.errorText()));
        QVERIFY(b.open(dash.url(QStringLiteral("/"))));
        QVERIFY(b.waitFor(QStringLiteral("location.pathname === '/login'"), 10000) >= 0);
        QCOMPARE(b.eval(QStringLiteral("fetch('/api/floor', {headers: {Authorization: 'Bearer not-the-token-at-all'}}).then(r => r.status)")).toInt(), 401);
        b.eval(QStringLiteral("document.getElementById('token').value = 'not-the-token-at-all'; document.getElementById('login').submit()"));
        QVERIFY(b.waitFor(QStringLiteral("document.readyState === 'complete' && document.getElementById('token') && "
                                         "performance.getEntriesByType('navigation')[0].responseStatus === 401"), 10000) >= 0);
        QFile f(token);
        QVERIFY(f.open(QIODevice::ReadOnly));
        b.eval(QStringLiteral("document.getElementById('token').value = '%1'; document.getElementById('login').submit()")
                   .arg(QString::fromLatin1(f.readAll().trimmed())));
        QVERIFY(b.waitFor(QStringLiteral("location.pathname === '/' && document.querySelector('.card.total')"), 10000) >= 0);
    }
};

QTEST_GUILESS_MAIN(TestDashboardBrowser)
#include "tst_dashboard_browser.moc"
