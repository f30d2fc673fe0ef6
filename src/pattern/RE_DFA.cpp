/*
 * Turns the NFA into a deterministic automaton by subset construction, then flattens it into
 * lookup tables for the matcher. Build first cuts the code space at every label boundary. It then
 * walks a growing list of DFA states, each a sorted set of NFA states closed under empty moves,
 * and gathers each state's targets per elementary interval. Equal sets are looked up by key, so
 * each set is made only once, and adjacent intervals leading to the same state merge into one
 * transition. buildTables then maps code units to classes and each state-and-class pair to a
 * target, and records where the line-head and line-tail pseudo codes lead.
 */
#include "pattern/RE_DFA.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "pattern/RE_NFA.h"

TRE_DFA::TRE_DFA(const TRE_NFA &nfa)
    : m_nfa(nfa)
{
}

std::vector<int> TRE_DFA::closure(std::vector<int> set) const
{
    const auto &nfa = m_nfa.states();
    // Membership flags indexed by NFA state, so each state is pushed once even on cycles of empty
    // moves.
    std::vector<uint8_t> in(nfa.size(), 0);
    for (int s : set)
        in[size_t(s)] = 1;
    std::vector<int> stack = set;
    while (!stack.empty()) {
        const int s = stack.back();
        stack.pop_back();
        for (const auto &t : nfa[size_t(s)]) {
            if (t.Empty && !in[size_t(t.Target)]) {
                in[size_t(t.Target)] = 1;
                set.push_back(t.Target);
                stack.push_back(t.Target);
            }
        }
    }
    // Sorted so that equal sets give equal keys in Build.
    std::sort(set.begin(), set.end());
    return set;
}

void TRE_DFA::Build()
{
    const auto &nfa = m_nfa.states();
    LineHeadAnchored = m_nfa.LineHeadAnchored;
    LineTailAnchored = m_nfa.LineTailAnchored;

    // Labels of different transitions may overlap (a class range and a
    // literal "^" laid where it anchors nothing), so the code space is cut at
    // every label boundary and targets are gathered per elementary interval.
    m_bounds.clear();
    for (const auto &chain : nfa)
        for (const auto &t : chain)
            if (!t.Empty) {
                // Each label adds its start and one past its end; 'a'..'z' adds 97 and 123.
                m_bounds.push_back(t.Low);
                m_bounds.push_back(t.High + 1);
            }
    std::sort(m_bounds.begin(), m_bounds.end());
    m_bounds.erase(std::unique(m_bounds.begin(), m_bounds.end()), m_bounds.end());
    auto intervalOf = [this](int code) {
        // The index of the interval that holds code, which is the last bound not above it. It is
        // only called with a label's own Low or High, and both lie inside an interval.
        return int(std::upper_bound(m_bounds.begin(), m_bounds.end(), code) - m_bounds.begin()) - 1;
    };
    // n distinct bounds delimit n-1 intervals; with no labelled transitions there are none.
    const int intervals = std::max(0, int(m_bounds.size()) - 1);

    m_states.clear();
    std::unordered_map<std::string, int> known;
    auto keyOf = [](const std::vector<int> &set) {
        // The raw bytes of the sorted set serve as its key, so the same set always yields the same
        // key.
        return std::string(reinterpret_cast<const char *>(set.data()), set.size() * sizeof(int));
    };
    auto stateFor = [&](std::vector<int> set) {
        const std::string key = keyOf(set);
        if (auto it = known.find(key); it != known.end())
            return it->second;
        State state;
        // A DFA state is final when its set holds NFA state 1.
        state.Final = std::binary_search(set.begin(), set.end(), 1);
        state.NFAStates = std::move(set);
        m_states.push_back(std::move(state));
        const int index = int(m_states.size()) - 1;
        known.emplace(key, index);
        return index;
    };
    // The start state is the empty-move closure of NFA state 0.
    StartState = stateFor(closure({0}));

    // There is one bucket of target NFA states per interval, reused across states. used lists the
    // buckets filled for the current state, so only those are read and emptied.
    std::vector<std::vector<int>> buckets(static_cast<size_t>(intervals));
    std::vector<int> used;
    for (size_t at = 0; at < m_states.size(); ++at) {
        // States are visited in list order; the list grows behind us.
        m_states[at].Visited = true;
        used.clear();
        // Copied, because stateFor can push into m_states and reallocate it, which would leave a
        // reference dangling.
        const std::vector<int> members = m_states[at].NFAStates;
        for (int s : members) {
            for (const auto &t : nfa[size_t(s)]) {
                if (t.Empty)
                    continue;
                // A label covers every interval from the one holding its Low to the one holding
                // its High, since the bounds were cut at each label's ends.
                for (int k = intervalOf(t.Low), last = intervalOf(t.High); k <= last; ++k) {
                    if (buckets[size_t(k)].empty())
                        used.push_back(k);
                    buckets[size_t(k)].push_back(t.Target);
                }
            }
        }
        std::sort(used.begin(), used.end());
        std::vector<Transition> chain;
        for (int k : used) {
            std::vector<int> targets = std::move(buckets[size_t(k)]);
            // Cleared after the move so that the bucket starts empty for the next state.
            buckets[size_t(k)].clear();
            std::sort(targets.begin(), targets.end());
            targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
            // Targets are deduplicated and then closed; equal closures map to the same DFA state.
            const int target = stateFor(closure(std::move(targets)));
            const int low = m_bounds[size_t(k)];
            const int high = m_bounds[size_t(k) + 1] - 1;
            // Intervals that touch and lead to the same state merge: 97..99 and 100..122 become
            // one 97..122 transition.
            if (!chain.empty() && chain.back().Target == target && chain.back().High + 1 == low)
                chain.back().High = high;
            else
                chain.push_back({low, high, target});
        }
        m_states[at].Transitions = std::move(chain);
    }
    buildTables();
}

int TRE_DFA::Next(int state, int code) const
{
    for (const auto &t : m_states[size_t(state)].Transitions) {
        // The chain is sorted and disjoint, so once a Low lies above code, no later transition can
        // match.
        if (t.Low > code)
            return -1;
        if (t.High >= code)
            return t.Target;
    }
    return -1;
}

void TRE_DFA::buildTables()
{
    // Classes are the elementary intervals that lie in the code unit space;
    // class 0 stays for codes no label covers, and for NUL, which ends a text
    // and matches nothing.
    m_classOf.assign(0x10000, 0);
    m_classCount = 1;
    std::vector<int> classOfInterval(m_bounds.size(), 0);
    for (size_t k = 0; k + 1 < m_bounds.size(); ++k) {
        // Clipped to 1..0xFFFF, so NUL stays in class 0.
        const int low = std::max(m_bounds[k], 1);
        const int high = std::min(m_bounds[k + 1] - 1, 0xFFFF);
        // An interval lying wholly outside 1..0xFFFF gets no class.
        if (low > high)
            continue;
        classOfInterval[k] = m_classCount;
        for (int c = low; c <= high; ++c)
            m_classOf[size_t(c)] = uint16_t(m_classCount);
        ++m_classCount;
    }
    const size_t n = m_states.size();
    // -1 in a cell means no transition; the class 0 cells stay -1 for every state.
    m_table.assign(n * size_t(m_classCount), -1);
    m_final.assign(n, 0);
    m_head.assign(n, -1);
    m_tail.assign(n, -1);
    for (size_t s = 0; s < n; ++s) {
        const State &state = m_states[s];
        m_final[s] = state.Final ? 1 : 0;
        for (const auto &t : state.Transitions) {
            // Starts at the interval that holds t.Low and fills one cell for each interval up to
            // t.High.
            for (size_t k = size_t(std::upper_bound(m_bounds.begin(), m_bounds.end(), t.Low) - m_bounds.begin()) - 1;
                 k + 1 < m_bounds.size() && m_bounds[k] <= t.High; ++k)
                if (classOfInterval[k])
                    m_table[s * size_t(m_classCount) + size_t(classOfInterval[k])] = t.Target;
        }
        // These are looked up through the chains with Next rather than through the table, so they
        // do not depend on the pseudo code having a class.
        m_head[s] = Next(int(s), m_nfa.LineHeadCode);
        m_tail[s] = Next(int(s), m_nfa.LineTailCode);
    }
    m_startClass.assign(size_t(m_classCount), 0);
    // A class is marked when the start state has a transition on it.
    for (int c = 1; c < m_classCount; ++c)
        m_startClass[size_t(c)] = m_table[size_t(StartState) * size_t(m_classCount) + size_t(c)] >= 0 ? 1 : 0;
}
