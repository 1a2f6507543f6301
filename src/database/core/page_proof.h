#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

// The cipher seals every page of a shop's file with a code made from the page's bytes, its number
// and a key of the file's own: a page changed in any byte, zeroed, torn or moved no longer matches
// it. This works that code out straight from the file's bytes, without the engine, so the file's
// check can read its pages a range at a time, in order and from any page on, holding no read of
// the engine open meanwhile (such a read keeps the log from beginning again while bills go in).
class PageProof {
public:
    static constexpr int kPageBytes = 1024;

    // For the file at `path`, given the key derived_key::of() works out for it (hex digits). None
    // when the file's first page does not match with it: a file laid out otherwise than the
    // engine's defaults, which only the engine's own check can read.
    static std::optional<PageProof> of(const QByteArray& hexKey, const QString& path);

    PageProof(PageProof&&) noexcept;
    PageProof& operator=(PageProof&&) noexcept;
    ~PageProof();

    // The page that holds the engine's lock bytes, at the file's first gibibyte, is never written:
    // it has no seal. Every other page has.
    static constexpr qint64 kLockPage = 0x40000000ll / kPageBytes + 1;
    static bool isSealed(qint64 number) { return number != kLockPage; }

    // Whether `page` (its number counting from 1, its kPageBytes bytes as the file holds them) is
    // the one the cipher sealed under that number.
    bool matches(qint64 number, const char* page) const;

private:
    struct Keyed;
    explicit PageProof(std::unique_ptr<Keyed> keyed);
    std::unique_ptr<Keyed> m_keyed;
};
