/*
 * Builds and owns the nodes of a pattern's parse tree and keeps its character leaves disjoint.
 * MakeLeaf hands out one shared leaf per distinct range. SplitRanges can therefore cut an
 * overlapping pair of leaves into pieces and turn each original leaf, in place, into a union of
 * its pieces, and every node that pointed at the old leaf then sees the pieces. TREParser::Parse
 * calls SplitRanges once the root is set.
 */
#include "pattern/REParseTree.h"

#include <algorithm>

#include <QString>

#include "platform/system/Exception.h"

const int TREParseTree::AnyRanges[3][2] = {{1, 9}, {11, 12}, {14, 0xFFFF}};

TRENode *TREParseTree::MakeNode(TRENodeKind kind, TRENode *left, TRENode *right)
{
    // Nodes live in m_nodes as unique_ptrs, so the raw pointers handed out stay valid for the
    // tree's lifetime even as the vector grows.
    auto node = std::make_unique<TRENode>();
    node->Kind = kind;
    node->Left = left;
    node->Right = right;
    m_nodes.push_back(std::move(node));
    return m_nodes.back().get();
}

TRENode *TREParseTree::MakeLeaf(int low, int high)
{
    // A linear search over the distinct ranges; a repeated range returns the same leaf, which is
    // what lets a later cut reach all of its uses.
    for (TRENode *leaf : m_leaves)
        if (leaf->Low == low && leaf->High == high)
            return leaf;
    TRENode *leaf = MakeNode(TRENodeKind::CharRange);
    leaf->Low = low;
    leaf->High = high;
    m_leaves.push_back(leaf);
    return leaf;
}

TRENode *TREParseTree::MakeAnchor(TRENodeKind kind, int ch)
{
    TRENode *node = MakeNode(kind);
    node->Char = ch;
    return node;
}

TRENode *TREParseTree::MakeAnyChar()
{
    // Builds a left-nested union: ((1..9 | 11..12) | 14..0xFFFF).
    TRENode *node = MakeLeaf(AnyRanges[0][0], AnyRanges[0][1]);
    for (int i = 1; i < 3; ++i)
        node = MakeNode(TRENodeKind::Union, node, MakeLeaf(AnyRanges[i][0], AnyRanges[i][1]));
    return node;
}

void TREParseTree::convertToUnion(TRENode *leaf, const std::vector<TRENode *> &pieces)
{
    // For leaf 'a'..'z' cut against 'm'..'q', the pieces a..l, m..q and r..z all lie inside it, so
    // the leaf becomes their union.
    std::vector<TRENode *> covered;
    for (TRENode *piece : pieces)
        if (piece != leaf && piece->Low >= leaf->Low && piece->High <= leaf->High)
            covered.push_back(piece);
    // Without two pieces the leaf would be one of them: the cut went wrong.
    if (covered.size() < 2)
        throw Exception(QStringLiteral("TREParseTree : 致命的エラー"));
    TRENode *right = covered.back();
    // The covered pieces from the second on are chained right-nested, back to front, and the leaf
    // then becomes the first piece united with that chain.
    for (size_t i = covered.size() - 1; i-- > 1;)
        right = MakeNode(TRENodeKind::Union, covered[i], right);
    // The converted node is no longer a leaf, so it leaves m_leaves; later splits and leaves() see
    // only ranges that are still leaves.
    m_leaves.erase(std::find(m_leaves.begin(), m_leaves.end(), leaf));
    leaf->Kind = TRENodeKind::Union;
    leaf->Left = covered.front();
    leaf->Right = right;
}

void TREParseTree::SplitRanges()
{
    // The pair scan restarts after every cut because MakeLeaf and convertToUnion change m_leaves
    // under the indexes; it ends on a pass that finds no two overlapping leaves.
    for (bool again = true; again;) {
        again = false;
        for (size_t i = 0; i < m_leaves.size() && !again; ++i) {
            for (size_t j = i + 1; j < m_leaves.size() && !again; ++j) {
                TRENode *a = m_leaves[i];
                TRENode *b = m_leaves[j];
                if (a->High < b->Low || b->High < a->Low)
                    continue;
                const int lowA = a->Low, highA = a->High, lowB = b->Low, highB = b->High;
                const int overLow = std::max(lowA, lowB);
                const int overHigh = std::min(highA, highB);
                std::vector<TRENode *> pieces;
                if (std::min(lowA, lowB) < overLow)
                    pieces.push_back(MakeLeaf(std::min(lowA, lowB), overLow - 1));
                pieces.push_back(MakeLeaf(overLow, overHigh));
                if (overHigh < std::max(highA, highB))
                    pieces.push_back(MakeLeaf(overHigh + 1, std::max(highA, highB)));
                // A leaf that is itself one of the pieces already has a disjoint range and stays
                // as it is; only the other leaf is rewritten.
                for (TRENode *leaf : {a, b})
                    if (std::find(pieces.begin(), pieces.end(), leaf) == pieces.end())
                        convertToUnion(leaf, pieces);
                again = true;
            }
        }
    }
}
