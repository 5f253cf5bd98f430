// The logging core's life in one process, row after row: each row starts from the state the
// rows above left. This executable holds no other test, so the first row sees a process in which
// no default logger was ever installed.
#include "RecordingLogger.h"

#include "org_tarnwick_util/Log.h"

#include <gtest/gtest.h>

#include <functional>

namespace tarnwicktest {
namespace {

// State handed from row to row. Each journal belongs to one default logger and the loggers it
// creates, which shows who received a record. early logs before a default logger exists, fresh
// only afterwards.
struct Process {
    std::shared_ptr<Journal> first = std::make_shared<Journal>();
    std::shared_ptr<Journal> second = std::make_shared<Journal>();
    Log early{"early"};
    Log fresh{"fresh"};
};

// Flattens each record to "logger kind severity text", for example "fresh log 2 hello 7", so that
// whole journals compare as string lists.
std::vector<std::string> texts(const Journal& journal) {
    std::vector<std::string> out;
    for (const Record& r : journal.records()) {
        out.push_back(r.logger + " " + r.kind + " " + std::to_string(r.severity) + " " + r.text);
    }
    return out;
}

using Strings = std::vector<std::string>;

struct Row {
    const char* what;
    std::function<void(Process&)> run;
};

// The order is part of the test: expected lists include records from earlier rows, so moving or
// inserting a row changes what later ones must expect.
const Row ROWS[] = {
    {"records before setDefaultLogger are dropped",
     [](Process& p) {
         p.early.error(false, "e%d", 1);
         p.early.warning(true, "w%d", 2);
         p.early.info(false, "i%d", 3);
         Log::consoleOut("tag", "out %s", "x");
         Log::consoleErr("tag", "err %s", "y");
         // Installed only after the five calls above, so the empty journal shows that they were
         // not kept for later delivery.
         Log::setDefaultLogger(std::make_shared<RecordingLogger>("root", p.first));
         EXPECT_EQ(texts(*p.first), Strings{});
     }},
    {"a Log that logged before installation keeps its null logger; a fresh Log reaches the installed one",
     [](Process& p) {
         // early made its first record while no default logger existed, and installing one since
         // does not revive it.
         p.early.warning(false, "still dropped");
         p.fresh.warning(true, "hello %d", 7);
         EXPECT_EQ(texts(*p.first), Strings{"fresh log 2 hello 7"});
     }},
    {"disableLogger silences error, warning and info but not console output, and creates no logger",
     [](Process& p) {
         // The count before disabling is the baseline: it must stay the same while quiet logs in
         // vain and grow by one at its first record after enabling.
         const std::size_t loggers = p.first->liveLoggers();
         Log::disableLogger();
         Log quiet("quiet");
         quiet.error(false, "e");
         quiet.warning(false, "w");
         quiet.info(false, "i");
         p.fresh.error(false, "e");
         Log::consoleOut("t1", "out %d", 1);
         Log::consoleErr("t2", "err %d", 2);
         EXPECT_EQ(p.first->liveLoggers(), loggers);
         Log::enableLogger();
         quiet.info(false, "back %s", "again");
         EXPECT_EQ(p.first->liveLoggers(), loggers + 1);
         // Console records carry the id "root": they go to the default logger itself, not to a
         // logger made for a name.
         EXPECT_EQ(texts(*p.first), (Strings{"fresh log 2 hello 7", "root out 0 t1|out 1", "root err 0 t2|err 2",
                                             "quiet log 1 back again"}));
     }},
    {"an empty setDefaultLogger keeps the current logger",
     [](Process& p) {
         Log::setDefaultLogger(nullptr);
         Log::consoleOut("t", "kept");
         EXPECT_EQ(texts(*p.first).back(), "root out 0 t|kept");
     }},
    {"a new default logger serves only Logs without a logger; copies make their own at their first record",
     [](Process& p) {
         // Using the second journal separates what the new default logger serves from what the old
         // per-name loggers still receive.
         Log::setDefaultLogger(std::make_shared<RecordingLogger>("second root", p.second));
         // The first default logger is gone; the per-name loggers it made stay with their Logs.
         p.fresh.error(false, "old %s", "logger");
         // The copy takes the name "fresh" but not the logger, so its record lands in the second
         // journal while fresh itself still writes to the first.
         Log copy(p.fresh);
         copy.info(false, "from the copy");
         Log assigned("assigned");
         assigned.info(false, "before");
         // Assignment replaces both name and logger: the next record appears under "early" in the
         // second journal, although early itself stays silent.
         assigned = p.early;
         assigned.info(false, "after");
         Log::consoleErr("t", "e");
         EXPECT_EQ(texts(*p.first).back(), "fresh log 4 old logger");
         EXPECT_EQ(texts(*p.second), (Strings{"fresh log 1 from the copy", "assigned log 1 before", "early log 1 after",
                                              "second root err 0 t|e"}));
     }},
    {"severityToString takes the highest bit set",
     [](Process& p) {
         RecordingLogger logger("s", p.second);
         // 6 is 4 + 2, so error wins over warning; 3 is 2 + 1, so warning wins over info. 0 and 8
         // contain none of the three known bits and give "-".
         const std::pair<int, const char*> cases[] = {{6, "error"}, {3, "warning"}, {1, "info"}, {0, "-"}, {8, "-"}};
         for (const auto& [severity, text] : cases) {
             EXPECT_STREQ(logger.severityToString(severity), text) << severity;
         }
         EXPECT_EQ(taxx::Logger::LOG_SEVERITY_INFO, 1);
         EXPECT_EQ(taxx::Logger::LOG_SEVERITY_WARNING, 2);
         EXPECT_EQ(taxx::Logger::LOG_SEVERITY_ERROR, 4);
     }},
};

TEST(LogCore, RowsInOneProcess) {
    Process process;
    for (const Row& row : ROWS) {
        SCOPED_TRACE(row.what);
        row.run(process);
    }
    // Checked while process still holds its Logs, after every row has run.
    EXPECT_EQ(process.first->recordsToDeadLoggers(), 0);
    EXPECT_EQ(process.second->recordsToDeadLoggers(), 0);
}

} // namespace
} // namespace tarnwicktest
