#pragma once

class AppContext;
class CustomerService;
class TransactionRecordingService;
class ServiceRegistry;

// Customers: the customer master and the recording of receipts, payments and refunds, over the
// session's database and signed-in user.
class CustomerServices {
public:
    CustomerServices(ServiceRegistry& registry, AppContext& context) : m_registry(registry), m_context(context) {}

    CustomerService& customers();
    TransactionRecordingService& transactionRecording();

private:
    ServiceRegistry& m_registry;
    AppContext& m_context;

    CustomerService* m_customers = nullptr;
    TransactionRecordingService* m_recording = nullptr;
};
