// dtucfg provision, report, diff and lint as processes, against simulated units on their own
// pseudo-terminals; two stations sharing one PostgreSQL database.
#include "cli/cli_rig.h"
#include "provision/outbox.h"
#include "provision/station_db.h"
#include "support/pg_cluster.h"

#include <QSet>
#include <csignal>
#include <memory>

namespace {
// Simulated units linked into the rig's folder as PREFIX0, PREFIX1, ...
class Bench {
public:
    explicit Bench(CliRig &rig) : m_rig(rig) {}
    bool add(const QString &name, const QStringList &faults = {})
    {
        auto sim = std::make_unique<SimProcess>();
        const bool ok = sim->start(QStringList{QStringLiteral("--pty"), QStringLiteral("--link"), m_rig.dir.filePath(name),
                                               QStringLiteral("--profile"), m_rig.dir.filePath(QStringLiteral("demo_profile.txt"))} +
                                   faults);
        if (!ok)
            qWarning("%s", qPrintable(sim->errorText()));
        sims.push_back(std::move(sim));
        return ok;
    }
    std::vector<std::unique_ptr<SimProcess>> sims;

private:
    CliRig &m_rig;
};

QStringList provisionArgs(const QString &pattern, const QString &db)
{
    return {QStringLiteral("provision"), QStringLiteral("--golden"), QStringLiteral("demo_profile.txt"), QStringLiteral("--ports"),
            pattern, QStringLiteral("--unique"), QStringLiteral("设备ID={seq:30000001}"), QStringLiteral("--db"), db};
}

QList<QJsonObject> jsonLines(const QByteArray &out)
{
    QList<QJsonObject> objects;
    for (const QByteArray &line : out.split('\n'))
        if (!line.trimmed().isEmpty())
            objects << QJsonDocument::fromJson(line).object();
    return objects;
}
} // namespace

class TestCliProvision : public QObject {
    Q_OBJECT
private slots:
    void provisionReportsEachUnitAndExports()
    {
        CliRig rig;
        Bench bench(rig);
        QVERIFY(bench.add(QStringLiteral("u0")));
        QVERIFY(bench.add(QStringLiteral("u1")));
        QVERIFY(bench.add(QStringLiteral("u2"), {QStringLiteral("--silent"), QStringLiteral("all")}));
        const QString pattern = rig.dir.filePath(QStringLiteral("u*"));

        CliResult r = rig.runRaw(provisionArgs(pattern, QStringLiteral("records.sqlite")) + QStringList{QStringLiteral("--json")});
        // One unit failed: the run fails.
        CLI_EXPECT(r, 1);
        const QList<QJsonObject> lines = jsonLines(r.out);
        QCOMPARE(lines.size(), 4);
        QMap<QString, QJsonObject> byPort;
        for (int i = 0; i < 3; ++i)
            byPort.insert(QFileInfo(lines.at(i).value(QStringLiteral("port")).toString()).fileName(), lines.at(i));
        QCOMPARE(byPort.value(QStringLiteral("u0")).value(QStringLiteral("result")).toString(), QStringLiteral("passed"));
        QCOMPARE(byPort.value(QStringLiteral("u1")).value(QStringLiteral("result")).toString(), QStringLiteral("passed"));
        QCOMPARE(byPort.value(QStringLiteral("u2")).value(QStringLiteral("result")).toString(), QStringLiteral("failed"));
        QVERIFY(!byPort.value(QStringLiteral("u2")).value(QStringLiteral("failure")).toString().isEmpty());
        const QJsonObject summary = lines.last();
        QCOMPARE(summary.value(QStringLiteral("passed")).toInt(), 2);
        QCOMPARE(summary.value(QStringLiteral("failed")).toInt(), 1);

        // Plain output when not on a terminal: a result line per unit and the summary.
        bench.sims.at(2)->stop();
        r = rig.runRaw(provisionArgs(pattern, QStringLiteral("records.sqlite")));
        CLI_EXPECT(r, 0);
        const QString text = QString::fromUtf8(r.out);
        QCOMPARE(text.count(QStringLiteral("PASS ")), 2);
        QVERIFY2(text.contains(QStringLiteral("done 2, failed 0, skipped 0")), qPrintable(text));
        QVERIFY2(r.err.contains(QStringLiteral(": verify ")), qPrintable(r.err));

        // Everything recorded: five attempts, as JSON and as CSV.
        r = rig.runRaw({QStringLiteral("report"), QStringLiteral("--db"), QStringLiteral("records.sqlite"), QStringLiteral("--json")});
        CLI_EXPECT(r, 0);
        const QJsonArray all = QJsonDocument::fromJson(r.out).array();
        QCOMPARE(all.size(), 5);
        QSet<QString> ids;
        int passed = 0;
        for (const QJsonValue &v : all) {
            const QJsonObject o = v.toObject();
            passed += o.value(QStringLiteral("result")).toString() == QLatin1String("passed");
            ids.insert(o.value(QStringLiteral("unique")).toObject().value(QStringLiteral("0002")).toString());
            QVERIFY(!o.value(QStringLiteral("station")).toString().isEmpty());
        }
        QCOMPARE(passed, 4);
        QCOMPARE(ids.size(), 5);   // the silent unit used one value too

        r = rig.runRaw({QStringLiteral("report"), QStringLiteral("--db"), QStringLiteral("records.sqlite"), QStringLiteral("--csv"),
                        QStringLiteral("out.csv")});
        CLI_EXPECT(r, 0);
        const QString csv = QString::fromUtf8(rig.dir.read(QStringLiteral("out.csv")));
        const QStringList csvLines = csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(csvLines.size(), 6);
        QVERIFY(csvLines.first().endsWith(QStringLiteral("id,time,station,port,golden,version,identity,unique,result,failure,duration_ms,params,"
                                                               "unit_id,golden_hash,failure_code,failure_args")));
        QCOMPARE(csv.count(QStringLiteral(",passed,")), 4);

        r = rig.runRaw({QStringLiteral("report"), QStringLiteral("--db"), QStringLiteral("records.sqlite")});
        CLI_EXPECT(r, 0);
        QVERIFY2(QString::fromUtf8(r.out).contains(QStringLiteral("5 record(s), 4 passed")), r.out.constData());
        r = rig.runRaw({QStringLiteral("report"), QStringLiteral("--db"), QStringLiteral("records.sqlite"), QStringLiteral("--since"),
                        QDateTime::currentDateTime().addSecs(3600).toString(Qt::ISODate), QStringLiteral("--json")});
        CLI_EXPECT(r, 0);
        QCOMPARE(QJsonDocument::fromJson(r.out).array().size(), 0);
        r = rig.runRaw({QStringLiteral("report"), QStringLiteral("--since"), QStringLiteral("yesterday")});
        CLI_EXPECT(r, 2);
        r = rig.runRaw({QStringLiteral("provision"), QStringLiteral("--ports"), pattern});
        CLI_EXPECT(r, 2);
        QVERIFY2(r.err.contains(QStringLiteral("--golden")), qPrintable(r.err));
    }

    void reportAndCommandLineEdges()
    {
        CliRig rig;
        // A database that is not there is an error, and is not made.
        CliResult r = rig.runRaw({QStringLiteral("report"), QStringLiteral("--db"), QStringLiteral("typo.sqlite")});
        CLI_EXPECT(r, 7);
        QVERIFY(!QFileInfo::exists(rig.dir.filePath(QStringLiteral("typo.sqlite"))));
        // A password is never shown.
        r = rig.runRaw({QStringLiteral("report"), QStringLiteral("--db"), QStringLiteral("postgresql://op:s3cret@localhost")});
        CLI_EXPECT(r, 7);
        QVERIFY2(r.err.contains(QStringLiteral("postgresql://op:***@localhost")) && !r.err.contains(QStringLiteral("s3cret")),
                 qPrintable(r.err));

        // What a unit says stays text in a spreadsheet.
        {
            StationDb db;
            QString error;
            QVERIFY2(db.open(rig.dir.filePath(QStringLiteral("records.sqlite")), error), qPrintable(error));
            UnitRecord u;
            u.started = QDateTime::currentDateTimeUtc();
            u.port = QStringLiteral("-port");
            u.version = QStringLiteral("=HYPERLINK(\"x\")");
            u.failure = QStringLiteral("@SUM(1)\rnext");
            u.station = QStringLiteral("+1");
            QVERIFY2(db.insert(u, error), qPrintable(error));
        }
        r = rig.runRaw({QStringLiteral("report"), QStringLiteral("--db"), QStringLiteral("records.sqlite"), QStringLiteral("--csv"),
                        QStringLiteral("out.csv")});
        CLI_EXPECT(r, 0);
        const QStringList cells = QString::fromUtf8(rig.dir.read(QStringLiteral("out.csv"))).split(QStringLiteral("\r\n")).value(1).split(QLatin1Char(','));
        QCOMPARE(cells.mid(2, 4), (QStringList{QStringLiteral("'+1"), QStringLiteral("'-port"), QString(),
                                               QStringLiteral("\"'=HYPERLINK(\"\"x\"\")\"")}));
        QCOMPARE(cells.value(9), QStringLiteral("\"'@SUM(1)\rnext\""));

        // A record a station could not store yet is reported as pending.
        UnitRecord waiting;
        waiting.started = QDateTime::currentDateTimeUtc();
        waiting.result = UnitRecord::Passed;
        QString error;
        QVERIFY2(Outbox(Outbox::PathFor(rig.dir.filePath(QStringLiteral("records.sqlite")))).add(waiting, error), qPrintable(error));
        r = rig.runRaw({QStringLiteral("report"), QStringLiteral("--db"), QStringLiteral("records.sqlite")});
        CLI_EXPECT(r, 0);
        QVERIFY2(QString::fromUtf8(r.out).contains(QStringLiteral("2 record(s), 1 passed, 1 pending in")), r.out.constData());

        // Options before the subcommand belong to it; others are refused with the right form.
        Bench bench(rig);
        QVERIFY(bench.add(QStringLiteral("o0")));
        r = rig.runRaw(QStringList{QStringLiteral("--script"), QStringLiteral("script.js")} +
                       provisionArgs(rig.dir.filePath(QStringLiteral("o*")), QStringLiteral("first.sqlite")));
        CLI_EXPECT(r, 0);
        r = rig.runRaw(QStringList{QStringLiteral("--port"), QStringLiteral("/dev/null")} +
                       provisionArgs(rig.dir.filePath(QStringLiteral("o*")), QStringLiteral("first.sqlite")));
        CLI_EXPECT(r, 2);
        QVERIFY2(r.err.contains(QStringLiteral("dtucfg provision --golden FILE --ports PATTERNS")) &&
                     !r.err.contains(QStringLiteral("golden, ports")),
                 qPrintable(r.err));
    }

    void recipeRunsHeadlessAndOptionsOverrideIt()
    {
        CliRig rig;
        Bench bench(rig);
        QVERIFY(bench.add(QStringLiteral("r0")));
        QVERIFY(bench.add(QStringLiteral("r1")));
        rig.dir.writeUtf8(QStringLiteral("bench.json"),
                          QStringLiteral("{\"station\": \"bench-7\", \"golden\": \"demo_profile.txt\", \"ports\": [\"r*\"],"
                                         " \"unique\": {\"设备ID\": \"{seq:40000001}\"}, \"db\": \"recipe.sqlite\","
                                         " \"printer\": \"pdf:labels\"}"));
        // --db beside the recipe wins; the rest comes from the recipe, paths from its folder.
        const CliResult r = rig.runRaw({QStringLiteral("provision"), QStringLiteral("--recipe"), rig.dir.filePath(QStringLiteral("bench.json")),
                                        QStringLiteral("--db"), rig.dir.filePath(QStringLiteral("given.sqlite")), QStringLiteral("--json")});
        CLI_EXPECT(r, 0);
        QVERIFY(!QFileInfo::exists(rig.dir.filePath(QStringLiteral("recipe.sqlite"))));
        StationDb db;
        QString error;
        QVERIFY2(db.open(rig.dir.filePath(QStringLiteral("given.sqlite")), error, true), qPrintable(error));
        const auto records = db.records(QDateTime(), error);
        QVERIFY2(records && records->size() == 2, qPrintable(error));
        QSet<QString> ids;
        for (const UnitRecord &u : *records) {
            QCOMPARE(u.station, QStringLiteral("bench-7"));
            QCOMPARE(u.result, UnitRecord::Passed);
            ids << u.unique.value(QStringLiteral("0002"));
        }
        QCOMPARE(ids, (QSet<QString>{QStringLiteral("40000001"), QStringLiteral("40000002")}));
        // Labels as the window prints them, in the recipe's folder, without a display.
        const QDir labels(rig.dir.filePath(QStringLiteral("labels")));
        QCOMPARE(labels.entryList(QDir::Files, QDir::Name), (QStringList{QStringLiteral("40000001.pdf"), QStringLiteral("40000002.pdf")}));
        QFile pdf(labels.filePath(QStringLiteral("40000001.pdf")));
        QVERIFY(pdf.open(QIODevice::ReadOnly) && pdf.read(5) == "%PDF-");

        // A recipe with an unknown key names it and runs nothing.
        rig.dir.writeUtf8(QStringLiteral("bad.json"), QStringLiteral("{\"golden\": \"demo_profile.txt\", \"port\": [\"r*\"]}"));
        const CliResult bad = rig.runRaw({QStringLiteral("provision"), QStringLiteral("--recipe"), QStringLiteral("bad.json")});
        CLI_EXPECT(bad, 7);
        QVERIFY2(bad.err.contains(QStringLiteral("unknown key \"port\"")), qPrintable(bad.err));
    }

    void indexKeyedProfileWithGaps()
    {
        CliRig rig;
        const QString row = QStringLiteral("{\"CMDID\": \"%1\", \"PNAME\": \"%2\", \"PVALUE\": \"%3\", \"ONSET\": \"SetU16()\","
                                           " \"ONGET\": \"GetU16()\", \"ONLIST\": \"\", \"PNOTE\": \"\"}");
        rig.dir.writeUtf8(QStringLiteral("gaps.txt"), QStringLiteral("{\"Params\": {\"0\": %1, \"7\": %2}}\n")
                                                          .arg(row.arg("0004", "心跳", "HEX:0050"), row.arg("0005", "打包", "HEX:0064")));
        CliResult r = rig.runRaw({QStringLiteral("lint"), QStringLiteral("gaps.txt")});
        CLI_EXPECT(r, 0);
        QVERIFY(rig.sim.start({QStringLiteral("--pty"), QStringLiteral("--profile"), rig.dir.filePath(QStringLiteral("gaps.txt"))}));
        r = rig.runRaw({QStringLiteral("--port"), rig.sim.ptyPath(), QStringLiteral("--profile"), QStringLiteral("gaps.txt"),
                        QStringLiteral("--json"), QStringLiteral("get"), QStringLiteral("0005")});
        CLI_EXPECT(r, 0);
        QVERIFY2(QString::fromUtf8(r.out).contains(QStringLiteral("100")), r.out.constData());
    }

    void ctrlCFinishesTheUnitInProgress()
    {
        CliRig rig;
        Bench bench(rig);
        QProcess p;
        p.setWorkingDirectory(rig.dir.path());
        p.start(CliRig::executable(), provisionArgs(rig.dir.filePath(QStringLiteral("w*")), QStringLiteral("records.sqlite")) +
                                          QStringList{QStringLiteral("--watch")});
        QVERIFY(p.waitForStarted());
        QByteArray early;
        QTRY_VERIFY_WITH_TIMEOUT((early += p.readAllStandardError()).contains("watching"), 60000);
        // A slow unit: every reply a little late, so that Ctrl-C comes while it is being written.
        QVERIFY(bench.add(QStringLiteral("w0"), {QStringLiteral("--delay"), QStringLiteral("60")}));
        QByteArray err;
        QTRY_VERIFY_WITH_TIMEOUT((err += p.readAllStandardError()).contains("w0: writing"), 30000);
        ::kill(static_cast<pid_t>(p.processId()), SIGINT);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(out.contains(QStringLiteral("PASS ")) && out.contains(QStringLiteral("30000001")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("done 1, failed 0")), qPrintable(out));
    }

    // Two stations on one database, one typing the row's name and the other its code, each with
    // its own copy of one units file, units swapped on ports that stay: every value handed out
    // once, every unit recorded once, and never because the database refused a second hand-out.
    void twoStationsShareOnePostgresDatabase()
    {
        if (PgCluster::binDir().isEmpty())
            QSKIP("the PostgreSQL server is not installed (scripts/setup-deps.sh installs it)");
        PgCluster pg;
        QVERIFY2(pg.start(), qPrintable(pg.errorText()));
        CliRig rig;
        Bench bench(rig);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(bench.add(QStringLiteral("a%1").arg(i), {QStringLiteral("--swap-pause"), QStringLiteral("800")}));
            QVERIFY(bench.add(QStringLiteral("b%1").arg(i), {QStringLiteral("--swap-pause"), QStringLiteral("800")}));
        }
        QString names = QStringLiteral("设备名称\n");
        for (int n = 0; n < 20; ++n)
            names += QStringLiteral("泵站%1\n").arg(n);
        rig.dir.writeUtf8(QStringLiteral("copyA.csv"), names);
        rig.dir.writeGbk(QStringLiteral("copyB.csv"), names);
        QProcess a, b;
        QByteArray out[2];
        for (QProcess *p : {&a, &b}) {
            const bool first = p == &a;
            p->setWorkingDirectory(rig.dir.path());
            p->start(CliRig::executable(),
                     {QStringLiteral("provision"), QStringLiteral("--golden"), QStringLiteral("demo_profile.txt"),
                      QStringLiteral("--ports"), rig.dir.filePath(first ? QStringLiteral("a*") : QStringLiteral("b*")),
                      QStringLiteral("--unique"), first ? QStringLiteral("设备ID={seq:30000001}") : QStringLiteral("0002={seq:30000001}"),
                      QStringLiteral("--units"), first ? QStringLiteral("copyA.csv") : QStringLiteral("copyB.csv"),
                      QStringLiteral("--db"), pg.url(), QStringLiteral("--watch"), QStringLiteral("--json")});
        }
        auto results = [&] {
            out[0] += a.readAllStandardOutput();
            out[1] += b.readAllStandardOutput();
            return out[0].count("\"result\"") + out[1].count("\"result\"");
        };
        QTRY_COMPARE_WITH_TIMEOUT(results(), 6, 60000);
        for (int round = 1; round <= 2; ++round) {
            for (const auto &sim : bench.sims)
                QVERIFY(sim->signal(SIGUSR2));
            QTRY_COMPARE_WITH_TIMEOUT(results(), 6 * (round + 1), 60000);
        }
        for (QProcess *p : {&a, &b}) {
            ::kill(static_cast<pid_t>(p->processId()), SIGINT);
            QVERIFY(p->waitForFinished(60000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        }
        results();
        QSet<QString> ids, given;
        int units = 0;
        for (const QByteArray &o : out)
            for (const QJsonObject &u : jsonLines(o)) {
                if (u.contains(QStringLiteral("summary")))
                    continue;
                ++units;
                QVERIFY2(u.value(QStringLiteral("result")).toString() == QLatin1String("passed"),
                         qPrintable(u.value(QStringLiteral("failure")).toString()));
                ids.insert(u.value(QStringLiteral("unique")).toObject().value(QStringLiteral("0002")).toString());
                given.insert(u.value(QStringLiteral("unique")).toObject().value(QStringLiteral("0003")).toString());
            }
        QCOMPARE(units, 18);
        QCOMPARE(ids.size(), 18);
        QCOMPARE(given.size(), 18);
        CliResult r = rig.runRaw({QStringLiteral("report"), QStringLiteral("--db"), pg.url(), QStringLiteral("--json")});
        CLI_EXPECT(r, 0);
        QCOMPARE(QJsonDocument::fromJson(r.out).array().size(), 18);
    }

    void diffListsWhatDiffers()
    {
        CliRig rig;
        QVERIFY2(rig.startSim(), qPrintable(rig.sim.errorText()));
        CliResult r = rig.run({QStringLiteral("diff"), QStringLiteral("demo_profile.txt")});
        CLI_EXPECT(r, 0);
        QVERIFY2(QString::fromUtf8(r.out).contains(QStringLiteral("no parameter differs")), r.out.constData());

        CLI_EXPECT(rig.run({QStringLiteral("set"), QStringLiteral("设备名称=PUMP-7"), QStringLiteral("0004=90")}), 0);
        r = rig.run({QStringLiteral("diff"), QStringLiteral("demo_profile.txt"), QStringLiteral("--json")});
        CLI_EXPECT(r, 1);
        const QJsonArray d = r.json().value(QStringLiteral("differences")).toArray();
        QCOMPARE(d.size(), 2);
        QCOMPARE(d.at(0).toObject().value(QStringLiteral("code")).toString(), QStringLiteral("0003"));
        QCOMPARE(d.at(0).toObject().value(QStringLiteral("device")).toString(), QStringLiteral("PUMP-7"));
        QCOMPARE(d.at(0).toObject().value(QStringLiteral("profile")).toString(), QStringLiteral("DTU-200"));
        QCOMPARE(d.at(1).toObject().value(QStringLiteral("device")).toString(), QStringLiteral("90"));

        rig.sim.stop();
        QVERIFY(rig.startSim({QStringLiteral("--silent"), QStringLiteral("all")}));
        r = rig.run({QStringLiteral("diff"), QStringLiteral("demo_profile.txt")});
        CLI_EXPECT(r, 4);
    }

    void lintGoodAndBad()
    {
        CliRig rig;
        CliResult r = rig.runRaw({QStringLiteral("lint"), QStringLiteral("demo_profile.txt")});
        CLI_EXPECT(r, 0);

        rig.dir.writeUtf8(QStringLiteral("broken.txt"), QStringLiteral("{\n  \"Params\": [\n    {\"CMDID\": \"0001\" \"PNAME\": \"x\"}\n  ]\n}\n"));
        r = rig.runRaw({QStringLiteral("lint"), QStringLiteral("broken.txt")});
        CLI_EXPECT(r, 1);
        QVERIFY2(QString::fromUtf8(r.out).contains(QStringLiteral("line 3, column")), r.out.constData());

        // A device or pipe with no end is read with the profile's bound, not to its end.
        r = rig.runRaw({QStringLiteral("lint"), QStringLiteral("/dev/zero")});
        CLI_EXPECT(r, 1);
        QVERIFY2(QString::fromUtf8(r.out).contains(QStringLiteral("larger than 16 MB")), r.out.constData());

        const QString row = QStringLiteral(
            "{\"CMDID\": \"%1\", \"PNAME\": \"%2\", \"PVALUE\": \"%3\", \"ONSET\": \"%4\", \"ONGET\": \"%5\", \"ONLIST\": \"%6\", \"PNOTE\": \"\"}");
        const QStringList rows{
            row.arg("0001", "mode", "HEX:05", "SetU8()", "GetU8()", "[[\\\"a\\\",\\\"b\\\"],[\\\"00\\\",\\\"01\\\"]]"),
            row.arg("0002", "id", "HEX:3132", "SetStr()", "GetStr()", "Length=1;Mask=\\\"0123456789\\\";"),
            row.arg("0002", "again", "HEX:01", "SetU8()", "GetU8()", ""),
            row.arg("0004", "odd", "HEX:123", "SetU8()", "GetU8()", ""),
            row.arg("0005", "nofn", "HEX:01", "SetNope()", "GetNope()", ""),
            row.arg("0006", "badlist", "HEX:01", "SetU8()", "GetU8()", "[[\\\"a\\\"],[\\\"00\\\",\\\"01\\\"]]"),
            row.arg("XYZ", "badcode", "", "", "", ""),
            QStringLiteral("{\"CMDID\": \"0007\", \"PNAME\": \"short\"}"),
            row.arg("0008", "wrapped", "HEX:01", "(function(){ if (1) { return SetU8(); } })()",
                    "(function(){ return typeof(GetU8) ? GetU8() : 0; })()", ""),
        };
        rig.dir.writeUtf8(QStringLiteral("bad.txt"), QStringLiteral("{\"Params\": [\n") + rows.join(QStringLiteral(",\n")) + QStringLiteral("\n]}\n"));
        r = rig.runRaw({QStringLiteral("lint"), QStringLiteral("bad.txt"), QStringLiteral("--json")});
        CLI_EXPECT(r, 1);
        const QStringList problems = [&] {
            QStringList l;
            for (const QJsonValue &v : r.json().value(QStringLiteral("problems")).toArray())
                l << v.toString();
            return l;
        }();
        const QString all = problems.join(QLatin1Char('\n'));
        for (const QString &expected :
             {QStringLiteral("Params[0] (0001): PVALUE HEX:05 is none of the ONLIST values"),
              QStringLiteral("Params[1] (0002): its own conversion refuses the start value"),
              QStringLiteral("Params[2] (0002): code 0002 repeats Params[1]"),
              QStringLiteral("Params[3] (0004): PVALUE \"HEX:123\" is not HEX:"),
              QStringLiteral("Params[4] (0005): ONGET calls GetNope(), which the script does not define"),
              QStringLiteral("Params[4] (0005): ONSET calls SetNope(), which the script does not define"),
              QStringLiteral("Params[5] (0006): ONLIST value list"),
              QStringLiteral("Params[6] (XYZ): CMDID \"XYZ\" is not four hex digits"),
              QStringLiteral("Params[7]: member PVALUE is missing")})
            QVERIFY2(all.contains(expected), qPrintable(QStringLiteral("missing \"%1\" in:\n%2").arg(expected, all)));
        // Rows without a value are named as not written, apart from the problems.
        QCOMPARE(r.json().value(QStringLiteral("not_written")).toArray(),
                 (QJsonArray{QStringLiteral("Params[6] (XYZ): no PVALUE, not written (each unit keeps its own value)"),
                             QStringLiteral("Params[7] (0007): no PVALUE, not written (each unit keeps its own value)")}));
        QVERIFY(!all.contains(QStringLiteral("not written")));
        // Keywords before a parenthesis are no calls: the wrapped row has no problem.
        QVERIFY2(!all.contains(QStringLiteral("Params[8]")), qPrintable(all));
    }
};

QTEST_GUILESS_MAIN(TestCliProvision)
#include "tst_cli_provision.moc"
