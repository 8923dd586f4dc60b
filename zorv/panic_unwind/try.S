// zorv_try(f, data, catch_fn, catch_data): the library's catch point.
//
//   u64 zorv_try(void (*f)(void*), void* data, void (*catch_fn)(void* catch_data, void* exception),
//                void* catch_data);
//
// Calls f(data) and returns with RAX as f left it (the value of an f that returns
// one in RAX). If an exception unwinds out of f, the unwinder lands at .Lcatch with
// the exception object in RAX (set by zorv_eh_personality), which calls
// catch_fn(catch_data, exception) and returns 0; catch_fn records that it ran. `f`
// is called with nothing else to do around it: no register is saved, catch_fn and
// catch_data wait in the frame.
//
// The unwind information names zorv_eh_personality (indirectly, through a word that
// holds its address, since the symbol is exported and may not be reached
// pc-relatively from a shared object) and points at the call-site table below,
// written by hand in the layout the library's exception-table reader reads: one
// entry that covers the call of f and catches (action 1) at .Lcatch.

        .text
        .globl  zorv_try
        .type   zorv_try, @function
// The library's own callers use a hidden alias, which they reach with a direct call
// instead of through the procedure linkage table.
        .globl  zorv_try_local
        .hidden zorv_try_local
        .set    zorv_try_local, zorv_try
        .p2align 4
zorv_try:
        .cfi_startproc
        .cfi_personality 0x9b, .Lzorv_personality_ref
        .cfi_lsda 0x1b, .Lzorv_try_lsda
        // catch_fn and catch_data wait in the frame (the landing pad finds the stack
        // pointer restored by the unwinder), so no register needs saving; 24 bytes
        // keep the stack 16-byte aligned at the calls.
        subq    $24, %rsp
        .cfi_def_cfa_offset 32
        movq    %rcx, (%rsp)            // catch_data
        movq    %rdx, 8(%rsp)           // catch_fn
        movq    %rdi, %rax
        movq    %rsi, %rdi
.Lcall_begin:
        call    *%rax
.Lcall_end:
        // RAX passes through untouched.
        addq    $24, %rsp
        .cfi_remember_state
        .cfi_def_cfa_offset 8
        ret
.Lcatch:
        .cfi_restore_state
        movq    (%rsp), %rdi            // catch_data
        movq    %rax, %rsi              // the exception object
        call    *8(%rsp)
        xorl    %eax, %eax
        addq    $24, %rsp
        .cfi_def_cfa_offset 8
        ret
        .cfi_endproc
        .size   zorv_try, .-zorv_try

// The language-specific data of zorv_try.
        .section .gcc_except_table,"a",@progbits
        .p2align 2
.Lzorv_try_lsda:
        .byte   0xff                    // landing-pad base: omitted (the function's start)
        .byte   0xff                    // type table: none
        .byte   0x01                    // call-site entries in ULEB128
        .uleb128 .Lcall_sites_end - .Lcall_sites
.Lcall_sites:
        .uleb128 .Lcall_begin - zorv_try        // start
        .uleb128 .Lcall_end - .Lcall_begin      // length
        .uleb128 .Lcatch - zorv_try             // landing pad
        .uleb128 1                              // action: catch (first action record)
.Lcall_sites_end:
        // The action record: catch anything, no further record.
        .byte   0
        .byte   0

        .section .data.rel.ro,"aw",@progbits
        .p2align 3
.Lzorv_personality_ref:
        .quad   zorv_eh_personality

        .section .note.GNU-stack,"",@progbits
