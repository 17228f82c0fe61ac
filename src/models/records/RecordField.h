#pragma once
// Field declarations of the plain records: a private member with a public
// getter (Get<Name>, or Is<Name> for flags) and setter (Set<Name>).
//
//     VYNOA_FIELD(QString, Url, url_, {});   // GetUrl(), SetUrl(), url_
//     VYNOA_FLAG(Forced, forced_, false);    // IsForced(), SetForced()

#define VYNOA_FIELD(Type, Name, member, initial)                   \
public:                                                            \
    const Type& Get##Name() const { return member; }               \
    void Set##Name(const Type& value) { member = value; }          \
                                                                   \
private:                                                           \
    Type member = initial

#define VYNOA_FLAG(Name, member, initial)                          \
public:                                                            \
    bool Is##Name() const { return member; }                       \
    void Set##Name(bool value) { member = value; }                 \
                                                                   \
private:                                                           \
    bool member = initial
