// The order of a folder's pictures and where a step lands in it.
#include "app/folder_pairs.h"
#include "app/pending_steps.h"
#include "app/step_order.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace {

using folder_order::Step;

// Checks how a folder's names are ordered, where a series of key presses lands, and when a
// folder's listing is read again. Small helpers build the numbered names and press lists that the
// tables of cases use. The tests go from a single step through StepOrder to many presses gathered
// in PendingSteps and resolved by Route::Plan, first with every name accepted and then with a
// validity test. The last one works on real folders through FolderPairs, setting their times by
// hand.
std::string Numbered(const char* format, int i) {
    char name[16];
    std::snprintf(name, sizeof name, format, i);
    return name;
}

std::vector<Step> Repeat(Step step, int times) { return std::vector<Step>(times, step); }

// Keeps the parts in order, as the order of presses decides the landing: five Next then two
// Previous is a list of seven presses.
std::vector<Step> Join(const std::vector<std::vector<Step>>& parts) {
    std::vector<Step> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The names are given unsorted. Digits compare by value and case does not separate names, so pic2
// comes before Pic3 and both before pic10.
TEST(FolderOrder, AStepTriesTheNamesBeyondTheCurrentOneNearestFirst) {
    const std::vector<std::string> names = {"pic10.cg", "pic2.cg", "Pic3.cg", "pic1.cg", "x.cg"};
    const struct {
        const char* current;
        Step step;
        // Next and Previous leave the current name out, while First and Last run through the whole
        // folder from one end, the current name included.
        std::vector<std::string> order;
    } cases[] = {
        {"pic2.cg", Step::Next, {"Pic3.cg", "pic10.cg", "x.cg"}},
        {"pic2.cg", Step::Previous, {"pic1.cg"}},
        {"pic10.cg", Step::Previous, {"Pic3.cg", "pic2.cg", "pic1.cg"}},
        {"x.cg", Step::Next, {}},
        {"pic1.cg", Step::Previous, {}},
        {"pic25.cg", Step::Next, {"x.cg"}}, // a name that is not there still has a place
        {"pic2.cg", Step::First, {"pic1.cg", "pic2.cg", "Pic3.cg", "pic10.cg", "x.cg"}},
        {"pic2.cg", Step::Last, {"x.cg", "pic10.cg", "Pic3.cg", "pic2.cg", "pic1.cg"}},
    };
    for (const auto& c : cases) {
        folder_order::StepOrder order(names, c.current, c.step);
        std::vector<std::string> got;
        // An empty result means that no candidate is left, which is at once when the current name
        // is already at that end.
        while (const auto name = order.Next())
            got.push_back(*name);
        EXPECT_EQ(got, c.order) << c.current << " step " << static_cast<int>(c.step);
    }
}

TEST(FolderOrder, PressesThatCameTogetherEndWhereTheyWouldOneByOne) {
    // 300 names, in the folder's order rather than their own.
    const auto n = [](int i) { return Numbered("p%03d.cg", i); };
    std::vector<std::string> owned;
    // 7 and 300 share no factor, so each number from 0 to 299 comes exactly once, beginning p293,
    // p286, p279.
    for (int i = 299; i >= 0; --i)
        owned.push_back(n((i * 7) % 300));
    // These are views into the strings of owned, which must not change or go away while they are
    // used.
    const std::vector<std::string_view> names(owned.begin(), owned.end());
    const struct {
        const char* what;
        std::string current;
        // Presses beyond an end are dropped, not saved up: from p297 five Next stop at p299, so
        // two Previous then lead to p297 and not to p300.
        std::vector<Step> presses;
        std::optional<std::string> landing; // nothing: no press can move
        // The direction of the last press in these cases, except that Last gives Previous, as
        // nothing lies beyond the end.
        Step onward;
        // The names from the landing back to where the last run began, nearest first. From p010,
        // three Next reach p013 and five Previous reach p008, so this is p009 to p013. A starting
        // name that is not in the folder is left out.
        std::vector<std::string> back;
    } cases[] = {
        {"one", n(0), {Step::Next}, n(1), Step::Next, {n(0)}},
        {"every press counts", n(0), Repeat(Step::Next, 200), n(200), Step::Next,
         [&] {
             std::vector<std::string> back;
             for (int i = 199; i >= 0; --i)
                 back.push_back(n(i));
             return back;
         }()},
        {"the end stops a run",
         n(297),
         Repeat(Step::Next, 5),
         n(299),
         Step::Next,
         {n(298), n(297)}},
        {"and the next run starts from there",
         n(297),
         Join({Repeat(Step::Next, 5), Repeat(Step::Previous, 2)}),
         n(297),
         Step::Previous,
         {n(298), n(299)}},
        {"back and forth",
         n(10),
         Join({Repeat(Step::Next, 3), Repeat(Step::Previous, 5)}),
         n(8),
         Step::Previous,
         {n(9), n(10), n(11), n(12), n(13)}},
        {"at the start", n(0), {Step::Previous}, n(0), Step::Previous, {}},
        {"Home, then on",
         n(150),
         Join({{Step::First}, Repeat(Step::Next, 2)}),
         n(2),
         Step::Next,
         {n(1), n(0)}},
        {"End makes what came before moot",
         n(5),
         Join({Repeat(Step::Next, 40), {Step::Last}}),
         n(299),
         Step::Previous,
         {}},
        {"End, then back",
         n(5),
         Join({{Step::Last}, Repeat(Step::Previous, 3)}),
         n(296),
         Step::Previous,
         {n(297), n(298), n(299)}},
        {"from a name that is not there", "p010a.cg", {Step::Next}, n(11), Step::Next, {}},
        {"... and back past it",
         "p010a.cg",
         {Step::Next, Step::Previous},
         n(10),
         Step::Previous,
         {n(11)}},
        {"... at the end", "q.cg", Repeat(Step::Next, 3), std::nullopt, Step::Next, {}},
    };
    for (const auto& c : cases) {
        folder_order::PendingSteps steps;
        for (const Step step : c.presses)
            steps.Add(step);
        const auto route = folder_order::Route::Plan(names, c.current, steps);
        // Has to hold before the landing is dereferenced. A case without a landing ends here, and
        // its other expectations are not looked at.
        ASSERT_EQ(route.has_value(), c.landing.has_value()) << c.what;
        if (!route)
            continue;
        EXPECT_EQ(route->landing, *c.landing) << c.what;
        EXPECT_EQ(route->onward, c.onward) << c.what;
        EXPECT_EQ(route->back, c.back) << c.what;
    }
}

TEST(FolderOrder, EachPressIsOneValidPairAndOnlyThePairsPassedAreLookedAt) {
    // q01 ... q40, the even ones not valid; and 300 names of which only
    // every hundredth is, far more than the presses can reach.
    const auto q = [](int i) { return Numbered("q%02d.cg", i); };
    const auto p = [](int i) { return Numbered("p%03d.cg", i); };
    std::vector<std::string> qs, ps;
    for (int i = 40; i >= 1; --i)
        qs.push_back(q(i));
    for (int i = 0; i < 300; ++i)
        ps.push_back(p((i * 7) % 300));
    // Skips the letter and stops at the dot. The number is read as decimal despite its leading
    // zeros, so "q08.cg" gives 8.
    const auto number = [](std::string_view name) {
        return std::stoi(std::string(name.substr(1)));
    };
    const auto odd = [&](std::string_view name) { return number(name) % 2 == 1; };
    // Zero counts too, so the valid names are p000, p100 and p200.
    const auto hundredth = [&](std::string_view name) { return number(name) % 100 == 0; };
    // The odd ones from one to the other, either way.
    const auto odds = [&](int from, int to) {
        // Both ends are included, so both must be odd: odds(19, 1) gives the ten names from q19
        // down to q01.
        std::vector<std::string> names;
        for (int i = from; from < to ? i <= to : i >= to; i += from < to ? 2 : -2)
            names.push_back(q(i));
        return names;
    };
    const struct {
        const char* what;
        const std::vector<std::string>* names;
        std::function<bool(std::string_view)> valid;
        std::string current;
        std::vector<Step> presses;
        std::optional<std::string> landing;
        std::vector<std::string> back;
        // Ten Next from q01 ask about q01 to q21, 21 names. The current name is asked about
        // because only a valid one counts as a place: from q02, Next goes to q03 and Previous then
        // passes q02 and lands on q01, three names in all.
        int looks; // how many names were asked about, the current one too when it is a place
    } cases[] = {
        {"ten presses, ten valid pairs", &qs, odd, q(1), Repeat(Step::Next, 10), q(21), odds(19, 1),
         21},
        {"one", &qs, odd, q(1), {Step::Next}, q(3), {q(1)}, 3},
        {"and back", &qs, odd, q(21), Repeat(Step::Previous, 10), q(1), odds(3, 21), 21},
        {"End, then back",
         &qs,
         odd,
         q(5),
         Join({{Step::Last}, Repeat(Step::Previous, 3)}),
         q(33),
         {q(35), q(37), q(39)},
         8},
        {"Home", &qs, odd, q(21), {Step::First}, q(1), {}, 1},
        {"from a pair not valid, past it again",
         &qs,
         odd,
         q(2),
         {Step::Next, Step::Previous},
         q(1),
         {q(3)},
         3},
        {"back to where they began", &qs, odd, q(3), {Step::Next, Step::Previous}, q(3), {q(5)}, 3},
        {"the end stops a run", &qs, odd, q(37), Repeat(Step::Next, 5), q(39), {q(37)}, 4},
        {"nothing valid beyond", &qs, odd, q(40), {Step::Next}, std::nullopt, {}, 1},
        {"beyond the nearest the presses reach",
         &ps,
         hundredth,
         p(0),
         Repeat(Step::Next, 2),
         p(200),
         {p(100), p(0)},
         201},
        {"... and back",
         &ps,
         hundredth,
         p(299),
         Repeat(Step::Previous, 3),
         p(0),
         {p(100), p(200)},
         300},
    };
    for (const auto& c : cases) {
        const std::vector<std::string_view> names(c.names->begin(), c.names->end());
        folder_order::PendingSteps steps;
        for (const Step step : c.presses)
            steps.Add(step);
        std::vector<std::string> asked;
        const auto route =
            folder_order::Route::Plan(names, c.current, steps, [&](std::string_view name) {
                // Each question is recorded before it is answered, so the list shows how far the
                // plan looked as well as what it chose.
                asked.emplace_back(name);
                return c.valid(name);
            });
        ASSERT_EQ(route.has_value(), c.landing.has_value()) << c.what;
        // No early continue here: the number of names asked about is also checked where there is
        // no landing.
        if (route) {
            EXPECT_EQ(route->landing, *c.landing) << c.what;
            EXPECT_EQ(route->back, c.back) << c.what;
        }
        EXPECT_EQ(asked.size(), static_cast<std::size_t>(c.looks)) << c.what;
        // Sorting brings equal names together, which adjacent_find needs in order to see a repeat.
        std::sort(asked.begin(), asked.end());
        EXPECT_EQ(std::adjacent_find(asked.begin(), asked.end()), asked.end())
            << c.what << ": a name asked about twice";
    }
}

// The folder's time, tick nanoseconds into a second in 2020; or, with
// recent, under two seconds ago.
void SetFolderTime(const std::filesystem::path& folder, long tick, bool recent = false) {
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    // With recent, one second is taken off and the fraction replaced by tick, so the folder's age
    // is between one and two seconds, whatever the present fraction is.
    times[0].tv_sec = recent ? times[0].tv_sec - 1 : 1600000000;
    times[0].tv_nsec = tick;
    times[1] = times[0];
    // A failure here leaves only this function; the calling test goes on.
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

TEST(FolderOrder, AFolderIsReadAgainOnlyWhenItMayHaveChanged) {
    const struct {
        const char* what;
        // Done after the first read, to the folder, while a pair is added.
        std::function<void(const std::filesystem::path&, folder_order::FolderPairs&)> meanwhile;
        bool read_again;
    } cases[] = {
        {"its time kept", [](auto& f, auto&) { SetFolderTime(f, 1); }, false},
        {"its time changed", [](auto& f, auto&) { SetFolderTime(f, 2); }, true},
        {"its time recent", [](auto& f, auto&) { SetFolderTime(f, 1, true); }, true},
        {"forgotten",
         [](auto& f, auto& pairs) {
             // The time is put back to what the first read saw, so the new read can only come from
             // Forget.
             SetFolderTime(f, 1);
             pairs.Forget();
             EXPECT_EQ(pairs.Last(), nullptr);
         },
         true},
    };
    for (const auto& c : cases) {
        const test::TempDir dir;
        const std::string folder = dir.path().string() + "/";
        test::WriteFile(dir / "a.cg", {0});
        test::WriteFile(dir / "a.cl", {0});
        const bool recent = std::string_view(c.what) == "its time recent";
        // The recent case has a recent time at the first read already, so the listing is taken
        // while the folder could still change within the same moment.
        SetFolderTime(dir.path(), 1, recent);
        folder_order::FolderPairs pairs;
        // The two files a.cg and a.cl make one pair and so one name.
        ASSERT_EQ(pairs.Read(folder)->Names().size(), 1u) << c.what;
        test::WriteFile(dir / "b.cg", {0});
        test::WriteFile(dir / "b.cl", {0});
        c.meanwhile(dir.path(), pairs);
        // One name means the kept listing was returned, without b; two mean the folder was read
        // again.
        EXPECT_EQ(pairs.Read(folder)->Names().size(), c.read_again ? 2u : 1u) << c.what;
    }
    folder_order::FolderPairs pairs;
    // A folder that cannot be read gives a null pointer, not an empty listing.
    EXPECT_EQ(pairs.Read("/no/such/folder/"), nullptr);
}

} // namespace
