#include "services/KQThread.h"

KQThread::KQThread(Routine routine, void* arg)
{
    if (pthread_create(&handle, nullptr, routine, arg) != 0)
        return;
    created = true;
    pthread_detach(handle);
}

KQThread::~KQThread() = default;

pthread_t KQThread::getHandle()
{
    return handle;
}

int KQThread::terminate()
{
    return 0;
}
