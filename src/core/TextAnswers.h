// Answers of a function of a text kept by what it reads.
#pragma once

#include <QHash>

// Layouts ask the same texts again at every size they try: a pure function's answers kept by its arguments,
// forgotten all at once when full.
template <typename Key, typename Value> class TTextAnswers
{
public:
    template <typename Make> Value Get(const Key& key, const Make& make)
    {
        if (const auto found = m_kept.constFind(key); found != m_kept.cend())
            return *found;
        if (m_kept.size() >= Limit)
            m_kept.clear();
        return *m_kept.insert(key, make());
    }

private:
    static constexpr qsizetype Limit = 4096;
    QHash<Key, Value> m_kept;
};
