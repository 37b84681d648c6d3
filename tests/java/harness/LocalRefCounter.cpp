/*
 * Swaps a thread's JNI function table for a copy whose entries note each counted local reference,
 * runs a callback against it, then reports what is still noted. Calls land in the count_
 * functions, which forward to the VM through gVm and pass results to counted, directly or by way
 * of javaCall. The state is shared through file-level variables: gFrames mirrors the VM's local
 * frames, and gInJava switches the noting off while Java code runs. Both must be reset before the
 * table is swapped, and nothing here locks them, so one count runs at a time.
 */
#include "LocalRefCounter.h"

#include <cstdarg>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace varn_test {
namespace {

// Held by value, because the count_ functions must reach the VM's entries while env points at
// gCounting. Forwarding through env->functions would lead straight back into the same function.
JNINativeInterface_ gVm;        // the table the thread had
// Starts as a full copy of gVm, so an entry without a counting version goes directly to the VM. It
// has static storage because env points at it for as long as the body runs.
JNINativeInterface_ gCounting;  // the copy with the counting entries

// The references handed out and not deleted, per local frame, innermost
// last. Deletes are matched against these (no JNI call: DeleteLocalRef may
// run with an exception pending, where most other calls may not).
std::vector<std::unordered_set<jobject>> gFrames;

// Calls in progress that run Java code (methods, constructors, class
// initialisation). JNI calls made meanwhile come from native methods that
// Java code called (the class library's, mostly): their references live in
// those methods' own frames and are not counted.
int gInJava = 0;

// Returns the reference unchanged with its own static type, so a jstring entry still answers a
// jstring. Null is not noted, which covers failed calls and lookups that found nothing. It needs
// at least one set in gFrames, since back() on an empty vector is undefined.
template <class R>
R counted(R ref) {
    if (ref && gInJava == 0) gFrames.back().insert(ref);
    return ref;
}

// Forwards a call that may run Java code; a reference it answers belongs to
// the caller's frame.
template <class R, class F>
R javaCall(F forward) {
    // Raised before the call so that JNI calls made by native methods underneath see a value above
    // 0. It is a counter and not a flag because calls nest: a native method calling Java again
    // takes it from 1 to 2 and back to 1, and the outer call is still in progress.
    ++gInJava;
    if constexpr (std::is_void_v<R>) {
        // A void result cannot be held in a variable, so this form only forwards and lowers the
        // counter.
        forward();
        --gInJava;
    } else {
        R result = forward();
        // Must come before counted, which notes a reference only at 0. An outermost call goes from
        // 0 to 1 and back to 0, so its result is noted; a nested one returns to 1, so its result
        // is not.
        --gInJava;
        // In C++ the JNI reference types derive from jobject's class, so jclass or jobjectArray
        // converts and is counted. Numbers, jmethodID and jfieldID do not convert and are passed
        // back as they are.
        if constexpr (std::is_convertible_v<R, jobject>) {
            return counted(result);
        } else {
            return result;
        }
    }
}

// Its destructor runs after the return expression has been evaluated, so the forwarded call has
// finished with the argument list by then. The same code serves void and value results.
struct VaEnd {
    va_list& list;
    ~VaEnd() { va_end(list); }
};

// Entries that hand out a reference without running Java code.
#define VARN_REF(name, R, params, args) \
    R JNICALL count_##name params { return counted(gVm.name args); }
// Entries that may run Java code.
#define VARN_JAVA(name, R, params, args) \
    R JNICALL count_##name params { return javaCall<R>([&] { return gVm.name args; }); }

// The macro chosen for an entry decides whether gInJava is raised during the call, not whether it
// answers a reference. GetMethodID answers none, yet it is listed with VARN_JAVA because looking
// up an ID can initialise the class and so run its static initialiser.
VARN_REF(GetSuperclass, jclass, (JNIEnv * e, jclass c), (e, c))
VARN_REF(ExceptionOccurred, jthrowable, (JNIEnv * e), (e))
VARN_REF(NewLocalRef, jobject, (JNIEnv * e, jobject o), (e, o))
VARN_REF(GetObjectClass, jclass, (JNIEnv * e, jobject o), (e, o))
VARN_REF(GetObjectField, jobject, (JNIEnv * e, jobject o, jfieldID f), (e, o, f))
VARN_REF(GetStaticObjectField, jobject, (JNIEnv * e, jclass c, jfieldID f), (e, c, f))
VARN_REF(NewString, jstring, (JNIEnv * e, const jchar* u, jsize n), (e, u, n))
VARN_REF(NewStringUTF, jstring, (JNIEnv * e, const char* u), (e, u))
VARN_REF(GetObjectArrayElement, jobject, (JNIEnv * e, jobjectArray a, jsize i), (e, a, i))
VARN_REF(NewBooleanArray, jbooleanArray, (JNIEnv * e, jsize n), (e, n))
VARN_REF(NewByteArray, jbyteArray, (JNIEnv * e, jsize n), (e, n))
VARN_REF(NewCharArray, jcharArray, (JNIEnv * e, jsize n), (e, n))
VARN_REF(NewShortArray, jshortArray, (JNIEnv * e, jsize n), (e, n))
VARN_REF(NewIntArray, jintArray, (JNIEnv * e, jsize n), (e, n))
VARN_REF(NewLongArray, jlongArray, (JNIEnv * e, jsize n), (e, n))
VARN_REF(NewFloatArray, jfloatArray, (JNIEnv * e, jsize n), (e, n))
VARN_REF(NewDoubleArray, jdoubleArray, (JNIEnv * e, jsize n), (e, n))
VARN_REF(GetModule, jobject, (JNIEnv * e, jclass c), (e, c))

VARN_JAVA(DefineClass, jclass, (JNIEnv * e, const char* n, jobject l, const jbyte* b, jsize s), (e, n, l, b, s))
VARN_JAVA(FindClass, jclass, (JNIEnv * e, const char* n), (e, n))
VARN_JAVA(ToReflectedMethod, jobject, (JNIEnv * e, jclass c, jmethodID m, jboolean s), (e, c, m, s))
VARN_JAVA(ToReflectedField, jobject, (JNIEnv * e, jclass c, jfieldID f, jboolean s), (e, c, f, s))
VARN_JAVA(AllocObject, jobject, (JNIEnv * e, jclass c), (e, c))
VARN_JAVA(NewObjectV, jobject, (JNIEnv * e, jclass c, jmethodID m, va_list a), (e, c, m, a))
VARN_JAVA(NewObjectA, jobject, (JNIEnv * e, jclass c, jmethodID m, const jvalue* a), (e, c, m, a))
VARN_JAVA(NewObjectArray, jobjectArray, (JNIEnv * e, jsize n, jclass c, jobject i), (e, n, c, i))
VARN_JAVA(NewDirectByteBuffer, jobject, (JNIEnv * e, void* p, jlong n), (e, p, n))
VARN_JAVA(GetMethodID, jmethodID, (JNIEnv * e, jclass c, const char* n, const char* s), (e, c, n, s))
VARN_JAVA(GetStaticMethodID, jmethodID, (JNIEnv * e, jclass c, const char* n, const char* s), (e, c, n, s))
VARN_JAVA(GetFieldID, jfieldID, (JNIEnv * e, jclass c, const char* n, const char* s), (e, c, n, s))
VARN_JAVA(GetStaticFieldID, jfieldID, (JNIEnv * e, jclass c, const char* n, const char* s), (e, c, n, s))
VARN_JAVA(ThrowNew, jint, (JNIEnv * e, jclass c, const char* m), (e, c, m))
VARN_JAVA(ExceptionDescribe, void, (JNIEnv * e), (e))

jobject JNICALL count_NewObject(JNIEnv* e, jclass c, jmethodID m, ...) {
    // Variable arguments cannot be handed on to another "..." function, so they are collected in a
    // va_list and sent to the V form. The same pattern serves the variadic Call entries.
    va_list a;
    va_start(a, m);
    VaEnd end{a};
    return javaCall<jobject>([&] { return gVm.NewObjectV(e, c, m, a); });
}

// Every Call<Type>Method entry, in its three forms and three kinds.
#define VARN_CALLS(T, R)                                                                                         \
    VARN_JAVA(Call##T##MethodV, R, (JNIEnv * e, jobject o, jmethodID m, va_list a), (e, o, m, a))                \
    VARN_JAVA(Call##T##MethodA, R, (JNIEnv * e, jobject o, jmethodID m, const jvalue* a), (e, o, m, a))          \
    VARN_JAVA(CallNonvirtual##T##MethodV, R, (JNIEnv * e, jobject o, jclass c, jmethodID m, va_list a),          \
              (e, o, c, m, a))                                                                                   \
    VARN_JAVA(CallNonvirtual##T##MethodA, R, (JNIEnv * e, jobject o, jclass c, jmethodID m, const jvalue* a),    \
              (e, o, c, m, a))                                                                                   \
    VARN_JAVA(CallStatic##T##MethodV, R, (JNIEnv * e, jclass c, jmethodID m, va_list a), (e, c, m, a))           \
    VARN_JAVA(CallStatic##T##MethodA, R, (JNIEnv * e, jclass c, jmethodID m, const jvalue* a), (e, c, m, a))     \
    R JNICALL count_Call##T##Method(JNIEnv* e, jobject o, jmethodID m, ...) {                                    \
        va_list a;                                                                                               \
        va_start(a, m);                                                                                          \
        VaEnd end{a};                                                                                            \
        return javaCall<R>([&] { return gVm.Call##T##MethodV(e, o, m, a); });                                    \
    }                                                                                                            \
    R JNICALL count_CallNonvirtual##T##Method(JNIEnv* e, jobject o, jclass c, jmethodID m, ...) {                \
        va_list a;                                                                                               \
        va_start(a, m);                                                                                          \
        VaEnd end{a};                                                                                            \
        return javaCall<R>([&] { return gVm.CallNonvirtual##T##MethodV(e, o, c, m, a); });                       \
    }                                                                                                            \
    R JNICALL count_CallStatic##T##Method(JNIEnv* e, jclass c, jmethodID m, ...) {                               \
        va_list a;                                                                                               \
        va_start(a, m);                                                                                          \
        VaEnd end{a};                                                                                            \
        return javaCall<R>([&] { return gVm.CallStatic##T##MethodV(e, c, m, a); });                              \
    }

// The one list of result types, expanded once to define the functions and once to install them, so
// the two cannot drift apart. Ten types with nine entries each make 90 functions.
#define VARN_EACH_TYPE(X) \
    X(Object, jobject) X(Void, void) X(Boolean, jboolean) X(Byte, jbyte) X(Char, jchar) X(Short, jshort) \
    X(Int, jint) X(Long, jlong) X(Float, jfloat) X(Double, jdouble)

VARN_EACH_TYPE(VARN_CALLS)

void JNICALL count_DeleteLocalRef(JNIEnv* e, jobject o) {
    // Searches from the innermost frame outwards, because code inside a pushed frame may delete a
    // reference made before the push. A null or unknown reference changes no set, and deletes made
    // under running Java code are skipped just as their creations were. The VM gets the call in
    // each case.
    for (auto frame = gFrames.rbegin(); o && gInJava == 0 && frame != gFrames.rend(); ++frame) {
        if (frame->erase(o) != 0) break;
    }
    gVm.DeleteLocalRef(e, o);
}

// Adds a set only when the VM really made a frame. After a failed push the caller has nothing to
// pop, and an extra set here would put the later pops out of step.
jint JNICALL count_PushLocalFrame(JNIEnv* e, jint capacity) {
    jint rc = gVm.PushLocalFrame(e, capacity);
    if (rc == JNI_OK && gInJava == 0) gFrames.emplace_back();
    return rc;
}

// The order matters: the VM's pop answers a reference valid in the outer frame, the inner set is
// dropped, and only then is the answer noted, in what is now the innermost set. Noted earlier, it
// would vanish with the inner set. The size check keeps the base set in place for counted.
jobject JNICALL count_PopLocalFrame(JNIEnv* e, jobject result) {
    jobject outer = gVm.PopLocalFrame(e, result);
    if (gInJava == 0 && gFrames.size() > 1) gFrames.pop_back();  // its references went with it
    return counted(outer);
}

}  // namespace

// Must not be called from inside a body that is already being counted: gVm would then be filled
// with the counting entries, which would forward to themselves without end.
long countLocalReferencesLeft(JNIEnv* env, const std::function<void()>& body) {
    gVm = *env->functions;
    gCounting = gVm;
// Pastes one name into both the table field and the function. A counting function that is not
// named in the list below is never reached.
#define VARN_INSTALL(name) gCounting.name = &count_##name;
#define VARN_INSTALL_CALLS(T, R)                                                                          \
    VARN_INSTALL(Call##T##Method) VARN_INSTALL(Call##T##MethodV) VARN_INSTALL(Call##T##MethodA)           \
    VARN_INSTALL(CallNonvirtual##T##Method) VARN_INSTALL(CallNonvirtual##T##MethodV)                      \
    VARN_INSTALL(CallNonvirtual##T##MethodA) VARN_INSTALL(CallStatic##T##Method)                          \
    VARN_INSTALL(CallStatic##T##MethodV) VARN_INSTALL(CallStatic##T##MethodA)
    VARN_EACH_TYPE(VARN_INSTALL_CALLS)
    VARN_INSTALL(GetSuperclass) VARN_INSTALL(ExceptionOccurred) VARN_INSTALL(NewLocalRef)
    VARN_INSTALL(GetObjectClass) VARN_INSTALL(GetObjectField) VARN_INSTALL(GetStaticObjectField)
    VARN_INSTALL(NewString) VARN_INSTALL(NewStringUTF) VARN_INSTALL(GetObjectArrayElement)
    VARN_INSTALL(NewBooleanArray) VARN_INSTALL(NewByteArray) VARN_INSTALL(NewCharArray)
    VARN_INSTALL(NewShortArray) VARN_INSTALL(NewIntArray) VARN_INSTALL(NewLongArray)
    VARN_INSTALL(NewFloatArray) VARN_INSTALL(NewDoubleArray) VARN_INSTALL(GetModule)
    VARN_INSTALL(DefineClass) VARN_INSTALL(FindClass) VARN_INSTALL(ToReflectedMethod)
    VARN_INSTALL(ToReflectedField) VARN_INSTALL(AllocObject) VARN_INSTALL(NewObject) VARN_INSTALL(NewObjectV)
    VARN_INSTALL(NewObjectA) VARN_INSTALL(NewObjectArray) VARN_INSTALL(NewDirectByteBuffer)
    VARN_INSTALL(GetMethodID) VARN_INSTALL(GetStaticMethodID) VARN_INSTALL(GetFieldID)
    VARN_INSTALL(GetStaticFieldID) VARN_INSTALL(ThrowNew) VARN_INSTALL(ExceptionDescribe)
    VARN_INSTALL(DeleteLocalRef) VARN_INSTALL(PushLocalFrame) VARN_INSTALL(PopLocalFrame)
#undef VARN_INSTALL_CALLS
#undef VARN_INSTALL
    gFrames.assign(1, {});
    // Together with the single empty set this clears what an earlier count left, so results do not
    // add up across calls.
    gInJava = 0;
    const JNINativeInterface_* vmTable = env->functions;
    // Swapped last, once the table and the state are ready, and put back right after the body, so
    // only the body's own calls are counted.
    env->functions = &gCounting;
    body();
    env->functions = vmTable;
    long left = 0;
    // A body that makes three strings, deletes one, then pushes a frame, makes two more and never
    // pops it gives 2 + 2 = 4.
    for (const auto& frame : gFrames) left += static_cast<long>(frame.size());  // frames never popped too
    return left;
}

}  // namespace varn_test
