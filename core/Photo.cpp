#include "Photo.h"

bool photoBucketNameLessThan(const _PhotoBucket& a, const _PhotoBucket& b) { return a.name < b.name; }

bool photoLaterFirst(const _Photo& a, const _Photo& b) { return b.date < a.date; }
