#pragma once

#include "utils/app_exception.h"

// The refusals of the shop's taxonomy writer. Each is an AppException whose message is what the
// screens show as it stands. They live in their own namespace because the general validation and
// duplicate-name failures of utils/ carry the same names.
namespace taxonomy {

class TaxonomyException : public AppException {
public:
    using AppException::AppException;
    // What a screen shows: the message itself.
    QString toText() const { return message(); }
};

// A name that is empty after trimming.
class ValidationException : public TaxonomyException {
public:
    using TaxonomyException::TaxonomyException;
};

// A parent, or the product type to change, that is missing or deleted.
class NotFoundExc : public TaxonomyException {
public:
    using TaxonomyException::TaxonomyException;
};

// A name that clashes with a live sibling, or with the cloud's tree under a linked sub-category.
class DuplicateNameException : public TaxonomyException {
public:
    using TaxonomyException::TaxonomyException;
};

// A product type that live products still use.
class ConstraintViolationException : public TaxonomyException {
public:
    using TaxonomyException::TaxonomyException;
};

} // namespace taxonomy
