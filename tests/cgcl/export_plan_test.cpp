// Which outputs of one export run may be one file, decided before any is
// written: on a file system that ignores case (FAT, exFAT) names that differ
// only in case are one name, in whatever script they are written.
#include "cgcl/export_plan.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(ExportPlanTest, OutputsThatMayBeOneFileTakeTurnsInTheOrderGiven) {
    const test::TempDir dir;
    const std::string at = dir.path().string() + "/";
    const struct {
        const char* what;
        std::vector<std::string> pairs;
        const char* out_folder; // -o, relative to the scratch folder
        std::vector<std::size_t> groups, turns;
        std::vector<bool> refused;
    } cases[] = {
        {"Latin capitals", {"A.cg", "a.cg", "B.cg"}, nullptr, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}},
        {"two bytes: A and a with diaeresis",
         {"\xC3\x84.cg", "\xC3\xA4.cg"},
         nullptr,
         {0, 0},
         {0, 1},
         {0, 0}},
        {"three bytes: fullwidth A and a",
         {"\xEF\xBC\xA1.cg", "\xEF\xBD\x81.cg"},
         nullptr,
         {0, 0},
         {0, 1},
         {0, 0}},
        {"letters that only look alike: A with diaeresis, a with ring",
         {"\xC3\x84.cg", "\xC3\xA5.cg"},
         nullptr,
         {0, 1},
         {0, 0},
         {0, 0}},
        {"a broken sequence is kept and what follows still folds",
         {"\xC3Q.cg", "\xC3q.cg", "\xC4q.cg"},
         nullptr,
         {0, 0, 1},
         {0, 1, 0},
         {0, 0, 0}},
        {"folders apart", {"x/a.cg", "y/A.cg"}, nullptr, {0, 1}, {0, 0}, {0, 0}},
        {"folders apart, into one", {"x/a.cg", "y/A.cg"}, "out", {0, 0}, {0, 1}, {0, 0}},
        {"folders that differ only in case",
         {"D/a.cg", "d/a.cg", "d/A.cg", "D/b.cg"},
         nullptr,
         {0, 0, 0, 1},
         {0, 1, 2, 0},
         {0, 0, 0, 0}},
        {"one PNG from two inputs: the later is refused",
         {"p.cg", "./p.CL", "q.cg", "p.cl"},
         nullptr,
         {0, 1, 2, 0},
         {0, 0, 0, 1},
         {0, 1, 0, 1}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> operands;
        for (const std::string& pair : c.pairs)
            operands.push_back(at + pair);
        const auto out_folder = c.out_folder != nullptr
                                    ? std::optional<std::filesystem::path>(at + c.out_folder)
                                    : std::nullopt;
        const cgcl::ExportPlan plan = cgcl::PlanExport(operands, out_folder, false);
        ASSERT_EQ(plan.jobs.size(), c.pairs.size()) << c.what;
        EXPECT_TRUE(plan.complaints.empty()) << c.what;
        for (std::size_t i = 0; i < plan.jobs.size(); ++i) {
            const cgcl::ExportJob& job = plan.jobs[i];
            EXPECT_EQ(job.pair, operands[i]) << c.what << ", job " << i;
            EXPECT_EQ(job.group, c.groups[i]) << c.what << ", job " << i << ": " << job.output;
            EXPECT_EQ(job.turn, c.turns[i]) << c.what << ", job " << i << ": " << job.output;
            EXPECT_EQ(!job.problem.empty(), c.refused[i])
                << c.what << ", job " << i << ": " << job.problem;
        }
        std::vector<std::size_t> sizes;
        for (const cgcl::ExportJob& job : plan.jobs) {
            sizes.resize(std::max(sizes.size(), job.group + 1));
            ++sizes[job.group];
        }
        EXPECT_EQ(plan.group_size, sizes) << c.what;
    }
}

} // namespace
