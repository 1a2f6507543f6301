#pragma once

#include <QString>

// The scanners' prompts, compiled in from services/ai/prompts. Each ends with one line break.
namespace AiPrompts {
QString saleList();
QString productLabel();
QString purchaseBill();
} // namespace AiPrompts
