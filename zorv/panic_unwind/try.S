// zorv_try(f, data, catch_fn): the library's catch point.
//
//   int zorv_try(void (*f)(void*), void* data, void (*catch_fn)(void* data, void* exception));
//
// Calls f(data) and returns 0. If an exception unwinds out of f, the unwinder lands
// at .Lcatch with the exception object in RAX (set by zorv_eh_personality), which
// calls catch_fn(data, exception) and returns 1.
//
// The unwind information names zorv_eh_personality (indirectly, through a word that
// holds its address, since the symbol is exported and may not be reached
// pc-relatively from a shared object) and points at the call-site table below,
// written by hand in the layout the library's exception-table reader reads: one
// entry that covers the call of f and catches (action 1) at .Lcatch.

        .text
        .globl  zorv_try
        .type   zorv_try, @function
        .p2align 4
zorv_try:
        .cfi_startproc
        .cfi_personality 0x9b, .Lzorv_personality_ref
        .cfi_lsda 0x1b, .Lzorv_try_lsda
        pushq   %rbx
        .cfi_def_cfa_offset 16
        .cfi_offset %rbx, -16
        pushq   %r12
        .cfi_def_cfa_offset 24
        .cfi_offset %r12, -24
        subq    $8, %rsp                // keeps the stack 16-byte aligned at the calls
        .cfi_def_cfa_offset 32
        movq    %rsi, %rbx              // data
        movq    %rdx, %r12              // catch_fn
        movq    %rdi, %rax
        movq    %rsi, %rdi
.Lcall_begin:
        call    *%rax
.Lcall_end:
        xorl    %eax, %eax
        jmp     .Lreturn
.Lcatch:
        movq    %rbx, %rdi              // data
        movq    %rax, %rsi              // the exception object
        call    *%r12
        movl    $1, %eax
.Lreturn:
        addq    $8, %rsp
        .cfi_def_cfa_offset 24
        popq    %r12
        .cfi_def_cfa_offset 16
        popq    %rbx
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
