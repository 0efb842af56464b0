#pragma once
// The shared PNG test data beside the project (../shared/testdata) is an
// extra: the build defines VORLANE_TESTDATA only when it finds the data there,
// and the tests that read it are compiled only then. Every other PNG test
// runs on the project's own corpus (PngCorpus.h), in any checkout.
